#pragma once

#include "failure.h"

// A failure of the store (data.json, places.json) or of the operations on the
// database.
class StoreError : public Failure {
public:
    enum class Kind {
        Missing,     // data.json does not exist
        Unreadable,  // cannot be opened or read
        BadEncoding, // not UTF-8, or begins with a byte-order mark
        Malformed,   // not well-formed JSON
        BadShape,    // well-formed, but a member the caller needs is missing or of another type
        NotFound,    // the operation's subject (a tag) is not in the database
        WriteFailed, // cannot be created or written
        Busy,        // another program holds the data file's lock
        TooLarge,    // larger than the program can hold
        TooDeep,     // nested deeper than the program handles
        UnwritableNumber, // holds a number that cannot be written back as it was read
    };

    StoreError(Kind kind, QString message);

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};
