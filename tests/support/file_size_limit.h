// SPDX-License-Identifier: MIT
// A failing write from outside the program: while a FileSizeLimit lives, no
// regular file of this process grows beyond `bytes`, and a write past it
// fails with EFBIG ("File too large") instead of raising SIGXFSZ. Both the
// limit and the signal's handling are restored afterwards.
#pragma once

#include <csignal>
#include <stdexcept>

#include <sys/resource.h>

namespace vx {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &old_) != 0)
            throw std::runtime_error("getrlimit failed");
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::signal(SIGXFSZ, old_handler_);
            throw std::runtime_error("setrlimit failed");
        }
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = SIG_DFL;
};

} // namespace vx
