// The channel as a named pipe. A thread of its own waits for each sender and
// hands the message to the server's thread through its event loop.
#include "instancechannel.h"

#include "systemreason_windows.h"
#include "transferall_windows.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <windows.h>

namespace {

constexpr char kTaken = 1;
constexpr DWORD kLargestMessage = 64u << 20;
constexpr DWORD kBuffer = 64 * 1024;

std::wstring wide(const QString& text) {
    return text.toStdWString();
}

bool readAll(HANDLE pipe, char* into, DWORD size) {
    return transferAll(pipe, into, size, ::ReadFile);
}

bool writeAll(HANDLE pipe, const char* from, DWORD size) {
    return transferAll(pipe, from, size, ::WriteFile);
}

HANDLE makePipe(const std::wstring& name) {
    return ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT |
                                  PIPE_REJECT_REMOTE_CLIENTS,
                              PIPE_UNLIMITED_INSTANCES, kBuffer, kBuffer, 0, nullptr);
}

class PipeServer final : public InstanceServer {
public:
    PipeServer(const QString& channel, std::function<void(QByteArray)> received)
        : name_(wide(channel)), received_(std::move(received)) {
        // The first instance is made here, so that a failure is told now and
        // a sender finds the pipe as soon as this returns.
        HANDLE first = makePipe(name_);
        if (first == INVALID_HANDLE_VALUE)
            throw std::runtime_error(systemReason(::GetLastError()).toStdString());
        thread_ = std::thread([this, first] { serve(first); });
    }

    ~PipeServer() override {
        stopping_ = true;
        // A connection of our own ends the wait for the next sender.
        HANDLE self = ::CreateFileW(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (self != INVALID_HANDLE_VALUE)
            ::CloseHandle(self);
        thread_.join();
    }

private:
    void serve(HANDLE pipe) {
        while (pipe != INVALID_HANDLE_VALUE) {
            const bool connected =
                ::ConnectNamedPipe(pipe, nullptr) || ::GetLastError() == ERROR_PIPE_CONNECTED;
            if (stopping_) {
                ::CloseHandle(pipe);
                return;
            }
            if (connected)
                take(pipe);
            ::DisconnectNamedPipe(pipe);
            ::CloseHandle(pipe);
            pipe = makePipe(name_);
        }
    }

    void take(HANDLE pipe) {
        unsigned char header[4];
        if (!readAll(pipe, reinterpret_cast<char*>(header), sizeof header))
            return;
        const DWORD length = (DWORD(header[0]) << 24) | (DWORD(header[1]) << 16) |
                             (DWORD(header[2]) << 8) | DWORD(header[3]);
        if (length > kLargestMessage)
            return;
        QByteArray message(static_cast<int>(length), '\0');
        if (!readAll(pipe, message.data(), length))
            return;
        // Queued before the answer: once the sender has it, the message waits
        // in the event loop.
        QMetaObject::invokeMethod(
            &receiver_, [this, message] { received_(message); }, Qt::QueuedConnection);
        writeAll(pipe, &kTaken, 1);
        ::FlushFileBuffers(pipe);
    }

    std::wstring name_;
    std::function<void(QByteArray)> received_;
    QObject receiver_; // lives on the thread that made the server
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace

InstancePlaces instancePlaces(const QString& key) {
    // The temporary folder is the user's own; pipes are seen by every user
    // of the machine, so the pipe's name carries the user's name too.
    const QString user = qEnvironmentVariable("USERNAME");
    const QString base = QStringLiteral("quorvel-") + key;
    return {QDir(QDir::tempPath()).filePath(base + QStringLiteral(".lock")),
            QStringLiteral("\\\\.\\pipe\\") + base + QLatin1Char('-') +
                QString::fromLatin1(user.toUtf8().toHex()),
            {}};
}

QString refusalOfPlace(const QString&) {
    // The temporary folder is the user's own, and the pipe refuses remote
    // clients; its name is the user's.
    return {};
}

std::unique_ptr<InstanceServer> InstanceServer::listen(const QString& channel,
                                                       std::function<void(QByteArray)> received) {
    return std::make_unique<PipeServer>(channel, std::move(received));
}

bool sendToInstance(const QString& channel, const QByteArray& message, int waitMs) {
    const QDeadlineTimer deadline(waitMs);
    const std::wstring name = wide(channel);
    for (;;) {
        HANDLE pipe = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            // The running one may bring its window to the front: this start
            // was the user's last action.
            ::AllowSetForegroundWindow(ASFW_ANY);
            const DWORD length = static_cast<DWORD>(message.size());
            const unsigned char header[4] = {
                static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
            char answer = 0;
            const bool taken = writeAll(pipe, reinterpret_cast<const char*>(header), 4) &&
                               writeAll(pipe, message.constData(), length) &&
                               readAll(pipe, &answer, 1) && answer == kTaken;
            ::CloseHandle(pipe);
            return taken;
        }
        const DWORD error = ::GetLastError();
        if (deadline.hasExpired())
            return false;
        if (error == ERROR_PIPE_BUSY)
            ::WaitNamedPipeW(name.c_str(), 100);
        else // not made yet, just after the running one started
            QThread::msleep(20);
    }
}
