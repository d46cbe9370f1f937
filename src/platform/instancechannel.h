#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// The local channel between starts of the program, one kind per system: a
// Unix domain socket in the user's runtime folder, or a named pipe. A message
// is a block of bytes; the server answers each with one byte once it has it,
// so that the sender may end at once.

// Where the lock of the running program and its channel are, for `key`:
// in a folder that only the user may enter. `problem`, when not empty, says
// in the system's words why no such place could be had (the program then
// runs alone).
struct InstancePlaces {
    QString lockPath;
    QString channel;
    QString problem;
};
InstancePlaces instancePlaces(const QString& key);

// Why the lock or the channel at `path` may not be used, when it is there
// as something planted (a symbolic link, or another user's); empty when it
// is the user's own or not there.
QString refusalOfPlace(const QString& path);

class InstanceServer {
public:
    virtual ~InstanceServer() = default;
    // Listens on `channel`, replacing one left behind; `received` runs on the
    // thread that made the server, in its event loop. Throws std::runtime_error
    // with the system's reason when it cannot listen.
    static std::unique_ptr<InstanceServer> listen(const QString& channel,
                                                  std::function<void(QByteArray)> received);
};

// Sends `message` to the server on `channel`, trying again until one answers
// or `waitMs` have passed; true once the server has taken it.
bool sendToInstance(const QString& channel, const QByteArray& message, int waitMs);
