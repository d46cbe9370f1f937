/*
 * Hands the message to the Failure base and keeps the kind for catchers to branch on.
 */
#include "storeerror.h"

StoreError::StoreError(Kind kind, QString message) : Failure(std::move(message)), kind_(kind) {}
