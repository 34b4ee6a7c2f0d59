#include "io/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fcntl.h>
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
} // namespace

OutputFile::OutputFile(const std::string& path, NewFileMode mode)
    : name_(path == "-" ? standard_output : path), stream_(&writer_)
{
    if (path == "-") {
        // What the C library holds for standard output goes first.
        std::cout.flush();
        std::fflush(stdout);
        fd_ = STDOUT_FILENO;
    } else if (is_special(path)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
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
