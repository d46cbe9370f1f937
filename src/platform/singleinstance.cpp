/*
 * Decides by a file lock whether this process is the first for its data file, and lets later ones
 * pass it their arguments. The constructor gets the lock path and channel from a hash of the data
 * path, and only the lock's holder listens. handOver() packs arguments with messageOf(); the
 * listener unpacks them with argumentsOf() before received() is emitted.
 */
#include "singleinstance.h"

#include "filelock.h"
#include "instancechannel.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <stdexcept>

namespace {

// Arguments travel as UTF-8, each ended by a zero byte, after a mark of the
// form, so that a start of another version is not misread.
const QByteArray kFormMark = QByteArrayLiteral("quorvel-arguments-1\n");

// The list a, b becomes the mark, then a, zero, b, zero. No arguments give the mark alone, which
// stays distinct from one empty argument.
QByteArray messageOf(const QStringList& arguments) {
    QByteArray message = kFormMark;
    for (const QString& argument : arguments)
        message.append(argument.toUtf8()).append('\0');
    return message;
}

bool argumentsOf(const QByteArray& message, QStringList* arguments) {
    if (!message.startsWith(kFormMark))
        return false;
    const QByteArray rest = message.mid(kFormMark.size());
    if (!rest.isEmpty() && !rest.endsWith('\0'))
        return false;
    // Splitting yields one piece more than there are zero bytes: a, zero, b, zero gives a, b and
    // an empty tail, which mid() drops while keeping arguments that are really empty.
    for (const QByteArray& argument : rest.split('\0').mid(0, rest.count('\0')))
        arguments->append(QString::fromUtf8(argument));
    return true;
}

// Relative and absolute spellings of a path give the same key, cut to 24 hex digits.
QString keyOf(const QString& dataPath) {
    QString path = QFileInfo(dataPath).absoluteFilePath();
#ifdef Q_OS_WIN
    path = path.toLower(); // one file however its name is cased
#endif
    return QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

} // namespace

SingleInstance::SingleInstance(const QString& dataPath, QObject* parent) : QObject(parent) {
    const InstancePlaces places = instancePlaces(keyOf(dataPath));
    // Returning early leaves role_ at Alone.
    if (!places.problem.isEmpty()) {
        problem_ = places.problem;
        return;
    }
    if (const QString refusal = refusalOfPlace(places.lockPath); !refusal.isEmpty()) {
        problem_ = refusal;
        return;
    }
    channel_ = places.channel;
    lock_ = std::make_unique<FileLock>(places.lockPath, 0);
    switch (lock_->state()) {
    case FileLock::State::Busy:
        role_ = Role::Second;
        return;
    case FileLock::State::Unusable:
        role_ = Role::Alone;
        problem_ = lock_->reason();
        return;
    case FileLock::State::Held:
        break;
    }
    try {
        server_ = InstanceServer::listen(channel_, [this](const QByteArray& message) {
            QStringList arguments;
            if (argumentsOf(message, &arguments))
                emit received(arguments);
        });
        role_ = Role::First;
    } catch (const std::exception& error) {
        role_ = Role::Alone;
        problem_ = QString::fromStdString(error.what());
        // Without a listener the lock must go, or later starts would become Second with nobody to
        // hand over to.
        lock_.reset();
    }
}

SingleInstance::~SingleInstance() {
    // The channel closes before the lock goes, so that the next first start
    // never finds ours.
    server_.reset();
    lock_.reset();
}

bool SingleInstance::handOver(const QStringList& arguments, int waitMs) const {
    return role_ == Role::Second && sendToInstance(channel_, messageOf(arguments), waitMs);
}
