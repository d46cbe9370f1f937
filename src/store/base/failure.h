#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A failure the user is told about. The message is in Chinese and names the
// file and the reason, ready to follow a line that says what failed.
class Failure : public std::exception {
public:
    explicit Failure(QString message);

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A style sheet that cannot be read: the program keeps its current look.
class StyleSheetError : public Failure {
public:
    using Failure::Failure;
};
