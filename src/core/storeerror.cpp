/*
 * Keeps a UTF-8 copy of the message, so that what() returns a pointer into bytes the error itself
 * owns.
 */
#include "storeerror.h"

StoreError::StoreError(Kind kind, QString message)
    : kind_(kind), message_(std::move(message)), utf8_(message_.toUtf8()) {}
