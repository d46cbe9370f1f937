/*
 * Counts finished renames onto data.json through an inotify watch on its folder. The constructor
 * opens a non-blocking watch, count() drains the queued events into a running total, and the
 * destructor closes the descriptor.
 */
#include "datawrites.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

DataWrites::DataWrites(const QString& folder) {
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ >= 0 &&
        // The system folds like events that follow each other into one: the
        // temporary file's move away between two stands apart.
        ::inotify_add_watch(watch_, QFile::encodeName(folder).constData(),
                            IN_MOVED_FROM | IN_MOVED_TO) < 0) {
        ::close(watch_);
        watch_ = -1;
    }
}

DataWrites::~DataWrites() {
    if (watch_ >= 0)
        ::close(watch_);
}

int DataWrites::count() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        // With an empty queue this gives -1 at once, which ends the loop with the total so far.
        const ssize_t length = ::read(watch_, buffer, sizeof buffer);
        if (length <= 0)
            return written_;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_MOVED_TO) && event->len > 0 &&
                std::strcmp(event->name, "data.json") == 0)
                ++written_;
            // Records vary in length: the name field follows the fixed header, so the step must
            // include len.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}
#else
DataWrites::DataWrites(const QString&) {}
DataWrites::~DataWrites() = default;
int DataWrites::count() {
    return written_;
}
#endif
