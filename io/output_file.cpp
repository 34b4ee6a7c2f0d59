// SPDX-License-Identifier: MIT
#include "io/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {
// Whether path names something that exists and is neither a regular file
// nor a folder: a pipe, a socket or a device, written in place.
bool is_special(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// While it lives, the handlers of SIGINT and SIGTERM no longer restart the
// system call they interrupt, so that such a signal ends a blocked open.
class StopsInterrupt {
public:
    StopsInterrupt()
    {
        for (std::size_t k = 0; k < 2; ++k) {
            struct sigaction now {};
            if (::sigaction(signals_[k], nullptr, &now) != 0 || now.sa_handler == SIG_DFL ||
                now.sa_handler == SIG_IGN || !(now.sa_flags & SA_RESTART))
                continue;
            saved_[k] = now;
            now.sa_flags &= ~SA_RESTART;
            changed_[k] = ::sigaction(signals_[k], &now, nullptr) == 0;
        }
    }
    ~StopsInterrupt()
    {
        for (std::size_t k = 0; k < 2; ++k)
            if (changed_[k])
                ::sigaction(signals_[k], &saved_[k], nullptr);
    }
    StopsInterrupt(const StopsInterrupt&) = delete;
    StopsInterrupt& operator=(const StopsInterrupt&) = delete;

private:
    const int signals_[2] = {SIGINT, SIGTERM};
    struct sigaction saved_[2]{};
    bool changed_[2] = {false, false};
};

// Opens a pipe or a device for writing. A FIFO without a reader makes the
// open wait for one; a stop signal caught meanwhile, or set in *stop
// before, ends the wait with OpenStopped.
int open_for_writing(const std::string& path, const std::string& name,
                     const std::atomic<bool>* stop)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENXIO) {
        const StopsInterrupt interruptible;
        if (stop && stop->load())
            throw OpenStopped(name, "stopped while waiting for a reader");
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 && errno == EINTR)
            throw OpenStopped(name, "stopped while waiting for a reader");
        return fd;
    }
    // Writes block as they would have without the probe above.
    if (fd >= 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}
} // namespace

OutputFile::OutputFile(const std::string& path, NewFileMode mode, const std::atomic<bool>* stop)
    : name_(path == "-" ? standard_output : path), stream_(&writer_)
{
    if (path == "-") {
        // What the C library holds for standard output goes first.
        std::cout.flush();
        std::fflush(stdout);
        fd_ = STDOUT_FILENO;
    } else if (is_special(path)) {
        fd_ = open_for_writing(path, name_, stop);
        if (fd_ < 0)
            throw FileError(name_, std::string("cannot write: ") + std::strerror(errno));
        own_fd_ = true;
    } else {
        atomic_ = std::make_unique<AtomicFile>(path, mode);
        return;
    }
    writer_.attach(fd_);
}

OutputFile::~OutputFile()
{
    if (own_fd_)
        ::close(fd_);
}

void OutputFile::write(std::string_view bytes)
{
    if (atomic_)
        atomic_->write(bytes);
    else
        writer_.write(bytes);
}

void OutputFile::commit()
{
    if (atomic_) {
        atomic_->commit();
        return;
    }
    writer_.flush_out();
    int err = writer_.error();
    if (own_fd_) {
        own_fd_ = false;
        if (::close(fd_) != 0 && err == 0)
            err = errno;
    }
    if (err == EPIPE && fd_ == STDOUT_FILENO)
        throw ReaderGone(name_, std::string("cannot write: ") + std::strerror(err));
    if (err != 0)
        throw FileError(name_, std::string("cannot write: ") + std::strerror(err));
}

} // namespace vx
