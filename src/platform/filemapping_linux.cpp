#include "filemapping.h"

#include <QFile>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mappings in use, for the bus error handler: the kernel raises SIGBUS
// when a mapped page lies past the end of a file that was cut short, or when
// a page of a file being written cannot be had.
struct Guarded {
    std::atomic<bool> claimed{false};
    std::atomic<bool> writable{false};
    std::atomic<const char*> begin{nullptr};
    std::atomic<std::size_t> size{0};
    std::atomic<bool> torn{false};
};
constexpr int kGuarded = 16; // more at once are read, not mapped
Guarded guarded[kGuarded];
struct sigaction previousHandler;

void onBusError(int signal, siginfo_t* info, void* context) {
    const char* address = static_cast<const char*>(info->si_addr);
    for (Guarded& slot : guarded) {
        const char* begin = slot.begin.load(std::memory_order_acquire);
        if (begin && address >= begin && address < begin + slot.size.load()) {
            // Zero pages take the mapping's place, so the reading goes on;
            // its owner sees `torn` and does not trust what it read. Should
            // they not be had, returning would fault again forever: the
            // fault is then handled as if it were not ours.
            // A mapping being written gets pages that take the writes.
            const int protection = slot.writable.load() ? PROT_READ | PROT_WRITE : PROT_READ;
            if (mmap(const_cast<char*>(begin), slot.size.load(), protection,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
                break;
            slot.torn.store(true);
            return;
        }
    }
    // Not one of ours: the handling there was before, as if this were not.
    if (previousHandler.sa_flags & SA_SIGINFO) {
        if (previousHandler.sa_sigaction) {
            previousHandler.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previousHandler.sa_handler != SIG_DFL && previousHandler.sa_handler != SIG_IGN) {
        previousHandler.sa_handler(signal);
        return;
    }
    sigaction(SIGBUS, &previousHandler, nullptr); // the fault comes again, and ends the process
}

bool installHandler() {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &previousHandler) == 0;
}

int claimSlot() {
    static std::once_flag once;
    static bool handled = false;
    std::call_once(once, [] { handled = installHandler(); });
    if (!handled)
        return -1;
    for (int i = 0; i < kGuarded; ++i)
        if (!guarded[i].claimed.exchange(true))
            return i;
    return -1;
}

void guard(int slot, const char* begin, std::size_t size, bool writable) {
    Guarded& guarded_ = guarded[slot];
    guarded_.torn.store(false);
    guarded_.writable.store(writable);
    guarded_.size.store(size);
    guarded_.begin.store(begin, std::memory_order_release);
}

void unguard(int slot) {
    if (slot < 0)
        return;
    guarded[slot].begin.store(nullptr, std::memory_order_release);
    guarded[slot].claimed.store(false);
}

// Out of the mapping only: the page cache is the system's to manage, and the
// next reader of the file is glad to find it there.
void releasePages(const char* data, std::size_t size, std::size_t from, std::size_t to) {
    if (!data || to > size)
        return;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t first = (from + page - 1) / page * page;
    const std::size_t last = to == size ? (to + page - 1) / page * page : to / page * page;
    if (first < last)
        madvise(const_cast<char*>(data) + first, last - first, MADV_DONTNEED);
}

} // namespace

FileMapping::FileMapping(const QString& path, std::size_t largest, Pages pages) {
    // Not blocking: opening a pipe or a device that stands in the file's place
    // would wait for a writer. It is then no regular file, and not mapped.
    file_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status {};
    if (file_ < 0 || fstat(file_, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size <= 0 || static_cast<std::size_t>(status.st_size) > largest)
        return;
    guard_ = claimSlot();
    if (guard_ < 0)
        return;
    const auto size = static_cast<std::size_t>(status.st_size);
    // Pages already in memory are mapped at once, not one fault each.
    void* data = mmap(nullptr, size, PROT_READ,
                      MAP_PRIVATE | (pages == Pages::AtOnce ? MAP_POPULATE : 0), file_, 0);
    if (data == MAP_FAILED)
        return;
    guard(guard_, static_cast<const char*>(data), size, false);
    data_ = static_cast<const char*>(data);
    size_ = size;
}

FileMapping::~FileMapping() {
    unguard(guard_);
    if (data_)
        munmap(const_cast<char*>(data_), size_);
    if (data_ && !replacedAt_.isEmpty()) {
        struct stat mapped {};
        struct stat now {};
        const bool gone = ::stat(QFile::encodeName(replacedAt_).constData(), &now) != 0;
        if (fstat(file_, &mapped) == 0 &&
            (gone || now.st_dev != mapped.st_dev || now.st_ino != mapped.st_ino))
            posix_fadvise(file_, 0, 0, POSIX_FADV_DONTNEED);
    }
    if (file_ >= 0)
        ::close(file_);
}

bool FileMapping::intact() const {
    if (!data_)
        return true;
    struct stat status {};
    return !guarded[guard_].torn.load() && fstat(file_, &status) == 0 &&
           static_cast<std::size_t>(status.st_size) == size_;
}

void FileMapping::release(std::size_t end) {
    if (!data_ || end > size_)
        return;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t whole = end / page * page;
    if (whole <= released_)
        return;
    // Out of this mapping only: the page cache is the system's to manage, and
    // the next reader of data.json is glad to find it there.
    madvise(const_cast<char*>(data_) + released_, whole - released_, MADV_DONTNEED);
    released_ = whole;
}

void FileMapping::release(std::size_t from, std::size_t to) const {
    releasePages(data_, size_, from, to);
}

WritablePages::WritablePages(int fd, std::size_t size) {
    if (size == 0)
        return;
    guard_ = claimSlot();
    if (guard_ < 0)
        return;
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED)
        return;
    fd_ = fd;
    data_ = static_cast<char*>(data);
    size_ = size;
    guard(guard_, data_, size, true);
}

void WritablePages::seal() {
    if (!data_ || !intact())
        return;
    // Mapped again elsewhere, and only then the writable mapping let go: a
    // mapping made over it that failed would leave nothing there. Should
    // this one fail, the writable mapping simply stays.
    void* sealed = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
    if (sealed == MAP_FAILED)
        return;
    guard(guard_, static_cast<const char*>(sealed), size_, false);
    munmap(data_, size_);
    data_ = static_cast<char*>(sealed);
}

WritablePages::~WritablePages() {
    unguard(guard_);
    if (data_)
        munmap(data_, size_);
}

bool WritablePages::intact() const {
    return !data_ || !guarded[guard_].torn.load();
}

void WritablePages::release(std::size_t from, std::size_t to) const {
    releasePages(data_, size_, from, to);
}
