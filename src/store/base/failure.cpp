/*
 * Keeps a UTF-8 copy of the message for what() to point into.
 */
#include "failure.h"

// message_ is declared first, so it is filled before utf8_ is converted from it.
Failure::Failure(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
