/*
 * Hands the message to Failure; keeps kind and English text here.
 */
#include "storeerror.h"

StoreError::StoreError(Kind kind, QString message, QString english)
    : Failure(std::move(message)), kind_(kind), english_(std::move(english)) {}
