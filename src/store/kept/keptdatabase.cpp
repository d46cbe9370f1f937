#include "keptdatabase.h"


#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <chrono>
#include <map>
#include <thread>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<QString, KeptDatabase*> kept;
};

Registry& registry() {
    static Registry* const it = new Registry;
    return *it;
}

// Waits for `future`; on the application's thread, its events (paints,
// timers, other threads' results) go on meanwhile, and only the user's input
// waits, so that nothing can be asked of the window that is waiting.
bool onTheApplicationsThread() {
    QCoreApplication* const app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

template <class T> T awaitOnAnyThread(const std::shared_future<T>& future) {
    if (onTheApplicationsThread())
        while (future.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    return future.get();
}

} // namespace

KeptDatabase& KeptDatabase::keepFor(const QString& path) {
    Registry& all = registry();
    const std::lock_guard<std::mutex> hold(all.mutex);
    KeptDatabase*& kept = all.kept[path];
    if (!kept)
        kept = new KeptDatabase(path);
    return *kept;
}

KeptDatabase* KeptDatabase::of(const QString& path) {
    Registry& all = registry();
    const std::lock_guard<std::mutex> hold(all.mutex);
    const auto found = all.kept.find(path);
    return found == all.kept.end() ? nullptr : found->second;
}

void KeptDatabase::lockForLook(std::shared_lock<std::shared_mutex>& hold) {
    // A change of every file (a tag deleted from a million) takes a moment.
    if (onTheApplicationsThread())
        while (!hold.try_lock()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    else
        hold.lock();
}

std::shared_ptr<KeptDatabase::Loaded> KeptDatabase::load() {
    // A file replaced while it was read is read again; one that keeps
    // changing gives what was read last, which it held at some moment since
    // the look began, but is not kept.
    for (int attempt = 0;; ++attempt) {
        const std::optional<FileStamp> before = fileStampOf(path_);
        auto loaded = std::make_shared<Loaded>();
        loaded->database = readCompact(path_);
        const std::optional<FileStamp> after = fileStampOf(path_);
        if (before && after && *before == *after) {
            loaded->stamp = *after;
            return loaded;
        }
        if (attempt == 2)
            return loaded;
    }
}

std::shared_future<std::shared_ptr<KeptDatabase::Loaded>>
KeptDatabase::loading(const std::unique_lock<std::mutex>&) {
    if (loading_.valid() &&
        loading_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return loading_;
    // The kept one goes first: two whole databases at once would double the
    // program's memory.
    loaded_.reset();
    loading_ = std::async(std::launch::async, [this] {
                   std::shared_ptr<Loaded> loaded = load();
                   const std::lock_guard<std::mutex> hold(mutex_);
                   if (!loaded_ && loaded->stamp != FileStamp())
                       loaded_ = loaded;
                   return loaded;
               }).share();
    return loading_;
}

std::shared_ptr<KeptDatabase::Loaded> KeptDatabase::current() {
    const std::optional<FileStamp> stamp = fileStampOf(path_);
    if (!stamp)
        return nullptr;
    std::shared_future<std::shared_ptr<Loaded>> waiting;
    {
        std::unique_lock<std::mutex> hold(mutex_);
        // While this process writes a change made on it, the file already
        // replaced is no other program's: the look waits for the change
        // (lockForLook) instead of loading the file again.
        if (loaded_ && (loaded_->stamp == *stamp || changing_))
            return loaded_;
        waiting = loading(hold);
    }
    return awaitOnAnyThread(waiting);
}

void KeptDatabase::loadSoon() {
    const std::optional<FileStamp> stamp = fileStampOf(path_);
    std::unique_lock<std::mutex> hold(mutex_);
    if (!stamp || changing_ || (loaded_ && loaded_->stamp == *stamp))
        return;
    loading(hold);
}

void KeptDatabase::awaitLoad() {
    std::shared_future<std::shared_ptr<Loaded>> waiting;
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        waiting = loading_;
    }
    if (waiting.valid())
        waiting.wait();
}

bool KeptDatabase::holdsTheFile() {
    const std::optional<FileStamp> stamp = fileStampOf(path_);
    const std::lock_guard<std::mutex> hold(mutex_);
    return stamp && loaded_ && loaded_->database && loaded_->stamp == *stamp;
}

KeptDatabase::Change
KeptDatabase::change(const std::function<bool(CompactDatabase&)>& change,
                     const std::function<void(const CompactDatabase&)>& write) {
    const std::shared_ptr<Loaded> loaded = current();
    if (!loaded || !loaded->database)
        return Change::NotKept;
    const std::unique_lock<std::shared_mutex> exclusive(loaded->access);
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        changing_ = true;
    }
    const auto end = [&](bool keep) {
        const std::optional<FileStamp> stamp = keep ? fileStampOf(path_) : std::nullopt;
        const std::lock_guard<std::mutex> hold(mutex_);
        changing_ = false;
        if (loaded_ != loaded)
            return;
        if (stamp)
            loaded->stamp = *stamp;
        else
            loaded_.reset();
    };
    try {
        if (!change(*loaded->database)) {
            end(true);
            return Change::Unchanged;
        }
        write(*loaded->database);
    } catch (...) {
        end(false);
        throw;
    }
    end(true);
    return Change::Written;
}
