// The channel as a Unix domain socket in a folder that only the user may
// enter: the runtime folder, or else one of the user's own under the cache
// or home folder. A folder another user made or may enter is never used:
// whoever could put a socket there would receive the paths of every start.
#include "instancechannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kTaken = 1;
// A header of four bytes gives the message's length.
constexpr int kHeader = 4;
// No start sends more than the arguments of a command line.
constexpr quint32 kLargestMessage = 64u << 20;

class LocalServer final : public InstanceServer {
public:
    LocalServer(const QString& channel, std::function<void(QByteArray)> received)
        : received_(std::move(received)) {
        // Whoever calls this holds the lock, so a socket already there was
        // left by a run that ended without closing it; one planted there is
        // refused.
        if (const QString refusal = refusalOfPlace(channel); !refusal.isEmpty())
            throw std::runtime_error(refusal.toStdString());
        QLocalServer::removeServer(channel);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server_.listen(channel))
            throw std::runtime_error(server_.errorString().toStdString());
        QObject::connect(&server_, &QLocalServer::newConnection, [this] { takeConnections(); });
    }

private:
    void takeConnections() {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket,
                             [this, socket] { readFrom(socket); });
            readFrom(socket);
        }
    }

    void readFrom(QLocalSocket* socket) {
        QByteArray bytes = socket->property("received").toByteArray() + socket->readAll();
        if (bytes.size() >= kHeader) {
            const quint32 length = qFromBigEndian<quint32>(bytes.constData());
            if (length > kLargestMessage) {
                socket->abort();
                return;
            }
            if (static_cast<quint32>(bytes.size() - kHeader) >= length) {
                socket->setProperty("received", QByteArray());
                socket->write(&kTaken, 1);
                socket->flush();
                socket->disconnectFromServer();
                received_(bytes.mid(kHeader, static_cast<int>(length)));
                return;
            }
        }
        socket->setProperty("received", bytes);
    }

    QLocalServer server_;
    std::function<void(QByteArray)> received_;
};

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why `folder` is no place of the user's own, or empty when it is: a folder
// (not a link to one) that the user owns and that no one else may enter.
// One the program makes (`ours`) is made when missing, and kept private.
QString refusalOfFolder(const QString& folder, bool ours) {
    const QByteArray path = QFile::encodeName(folder);
    if (ours) {
        QDir().mkpath(QFileInfo(folder).path());
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("%1: %2").arg(folder, systemReason(errno));
    }
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return QStringLiteral("%1: %2").arg(folder, systemReason(errno));
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("%1 不是文件夹（可能是符号链接）").arg(folder);
    if (status.st_uid != ::geteuid())
        return QStringLiteral("%1 属于另一个用户").arg(folder);
    if ((status.st_mode & 077) != 0) {
        if (!ours || ::chmod(path.constData(), 0700) != 0)
            return QStringLiteral("%1 其他用户也可以进入").arg(folder);
    }
    return {};
}

// The folders to try, best first.
QStringList candidateFolders() {
    QStringList folders;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime))
        folders << runtime;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString home = QDir::homePath();
    if (!QDir::isAbsolutePath(cache))
        cache = QDir(home).filePath(QStringLiteral(".cache"));
    folders << QDir(cache).filePath(QStringLiteral("quorvel-runtime"))
            << QDir(home).filePath(QStringLiteral(".quorvel-runtime"));
    return folders;
}

} // namespace

InstancePlaces instancePlaces(const QString& key) {
    const QString name = QStringLiteral("quorvel-") + key;
    QStringList refusals;
    const QStringList folders = candidateFolders();
    for (const QString& folder : folders) {
        // The runtime folder is the system's: it is used as it is, or not.
        const bool ours = folder != qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString base = QDir(folder).filePath(name);
        const QString channel = base + QStringLiteral(".socket");
        // A socket's path has room for so many bytes.
        if (QFile::encodeName(channel).size() >= int(sizeof(sockaddr_un{}.sun_path))) {
            refusals << QStringLiteral("%1 的路径太长").arg(folder);
            continue;
        }
        if (const QString refusal = refusalOfFolder(folder, ours); !refusal.isEmpty()) {
            refusals << refusal;
            continue;
        }
        return {base + QStringLiteral(".lock"), channel, {}};
    }
    return {{}, {}, refusals.join(QStringLiteral("；"))};
}

QString refusalOfPlace(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("%1 是符号链接").arg(path);
    if (status.st_uid != ::geteuid())
        return QStringLiteral("%1 属于另一个用户").arg(path);
    return {};
}

std::unique_ptr<InstanceServer> InstanceServer::listen(const QString& channel,
                                                       std::function<void(QByteArray)> received) {
    return std::make_unique<LocalServer>(channel, std::move(received));
}

bool sendToInstance(const QString& channel, const QByteArray& message, int waitMs) {
    // The paths go to no socket that another user put there.
    if (!refusalOfPlace(channel).isEmpty())
        return false;
    const QDeadlineTimer deadline(waitMs);
    QByteArray frame(kHeader, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(message.size()), frame.data());
    frame.append(message);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(channel);
        if (socket.waitForConnected(static_cast<int>(qMax<qint64>(0, deadline.remainingTime())))) {
            socket.write(frame);
            while (socket.bytesToWrite() > 0 &&
                   socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
                ;
            while (socket.bytesAvailable() < 1 &&
                   socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                ;
            char answer = 0;
            return socket.read(&answer, 1) == 1 && answer == kTaken;
        }
        // The running one may not listen yet, just after it started.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}
