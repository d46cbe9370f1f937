#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class FileLock;
class InstanceServer;

// One running program per data file and user. The first start holds a lock
// for as long as it runs and listens on a local channel; a later start hands
// its arguments over and ends. The kernel keeps the lock, so a run that
// crashed leaves nothing that blocks the next one: whoever takes the lock
// clears a channel left behind.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        First,  // this process runs; received() brings what later starts hand over
        Second, // another one runs: handOver() and end
        Alone,  // no channel could be set up: this process runs by itself
    };

    // `dataPath` names the data file: starts on another file run side by side.
    explicit SingleInstance(const QString& dataPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    Role role() const { return role_; }
    // With Alone: what failed, in the system's words.
    const QString& problem() const { return problem_; }

    // With Second: hands `arguments` to the running one, waiting up to
    // `waitMs` for it to take them; false when it could not be reached.
    bool handOver(const QStringList& arguments, int waitMs = 10000) const;

signals:
    // With First: a later start's arguments (none for a plain start).
    void received(const QStringList& arguments);

private:
    Role role_ = Role::Alone;
    QString problem_;
    QString channel_;
    std::unique_ptr<FileLock> lock_;
    std::unique_ptr<InstanceServer> server_;
};
