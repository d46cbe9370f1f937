#pragma once

#include <QString>
#include <exception>

// A failure of the store or of the operations on the database. The message is
// in Chinese and names the file and the reason, ready to be shown to the user.
class StoreError : public std::exception {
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
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    Kind kind_;
    QString message_;
    QByteArray utf8_;
};
