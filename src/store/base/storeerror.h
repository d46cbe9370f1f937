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
        WriteFailed, // cannot be created or written; it was left as it was
        Busy,        // another program holds the data file's lock
        TooLarge,    // larger than the program can hold
        TooDeep,     // nested deeper than the program handles
        UnwritableNumber, // holds a number that cannot be written back as it was read
        NotDurable,       // the change is in place, but its folder could not be flushed to the disk
        BrokenLink,       // a symbolic link whose target is missing, or links in a loop
        ChangedSince,     // changed since the change to undo or redo: nothing was written
    };

    // `english`, when given, says in English what the Chinese message says,
    // for the command line's second line; without it the kind's own line
    // serves.
    StoreError(Kind kind, QString message, QString english = QString());

    Kind kind() const noexcept { return kind_; }
    const QString& english() const noexcept { return english_; }

private:
    Kind kind_;
    QString english_;
};
