// The channel as a Unix domain socket in the user's runtime folder, which
// only the user may enter.
#include "instancechannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>
#include <stdexcept>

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
        // left by a run that ended without closing it.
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

} // namespace

InstancePlaces instancePlaces(const QString& key) {
    // Made when missing, private to the user (Qt falls back to a folder of
    // the user's own under the temporary folder).
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString base = QDir(folder).filePath(QStringLiteral("quorvel-") + key);
    return {base + QStringLiteral(".lock"), base + QStringLiteral(".socket")};
}

std::unique_ptr<InstanceServer> InstanceServer::listen(const QString& channel,
                                                       std::function<void(QByteArray)> received) {
    return std::make_unique<LocalServer>(channel, std::move(received));
}

bool sendToInstance(const QString& channel, const QByteArray& message, int waitMs) {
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
