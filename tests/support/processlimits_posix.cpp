#include "processlimits.h"

#include <csignal>
#include <sys/resource.h>

struct FileSizeLimit::Saved {
    rlimit limit{};
    void (*handler)(int) = nullptr;
};

QString fileSizeLimitUnavailable() {
    return {};
}

FileSizeLimit::FileSizeLimit() : saved_(new Saved) {
    getrlimit(RLIMIT_FSIZE, &saved_->limit);
    // A write past the limit then fails with EFBIG instead of ending the process.
    saved_->handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved_->limit;
    tight.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &tight);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_->limit);
    std::signal(SIGXFSZ, saved_->handler);
    delete saved_;
}
