#include "io/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

constexpr std::size_t buffer_size = 65536;

[[noreturn]] void refuse(const std::string& path, const std::string& reason)
{
    throw FileError(path, "cannot save: " + reason);
}

// Saving through a symbolic link replaces the file it points to and keeps
// the link.
std::string resolve_target(const std::string& path)
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        refuse(path, std::strerror(errno));
    std::string target = real;
    std::free(real);
    return target;
}

std::string folder_of(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? "" : target.substr(0, slash + 1);
}

// A fresh hidden file beside the target, ".<name>.XXXXXX", created with
// `mode` less the umask.
int create_temp(const std::string& path, const std::string& target, mode_t mode, std::string& temp)
{
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string dir = folder_of(target);
    const std::string base = target.substr(dir.size());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = dir + "." + base + ".";
        for (int k = 0; k < 6; ++k)
            temp += letters[random() % (sizeof letters - 1)];
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            refuse(path, std::strerror(errno));
    }
    refuse(path, std::strerror(EEXIST));
}

// Makes the rename itself durable. The file is already in place, so a
// failure here is no failure of the save.
void sync_folder(const std::string& target)
{
    const std::string dir = folder_of(target);
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

AtomicFile::AtomicFile(const std::string& path, NewFileMode mode)
    : path_(path), target_(resolve_target(path)), buffer_(*this), stream_(&buffer_)
{
    // Only a regular file is replaced: a rename over a device, a pipe or a
    // folder would destroy it.
    struct stat old {};
    const bool replacing = ::stat(target_.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        refuse(path_, S_ISDIR(old.st_mode) ? std::strerror(EISDIR) : "not a regular file");

    fd_ = create_temp(path_, target_, static_cast<mode_t>(mode), temp_);
    if (replacing && ::fchmod(fd_, old.st_mode & 07777) != 0) {
        const int err = errno;
        ::close(fd_);
        ::unlink(temp_.c_str());
        refuse(path_, std::strerror(err));
    }
}

AtomicFile::~AtomicFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
    }
}

void AtomicFile::write(std::string_view bytes)
{
    stream_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void AtomicFile::write_now(const char* data, std::size_t size)
{
    while (size > 0 && write_errno_ == 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno != EINTR)
                write_errno_ = errno;
            continue;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::commit()
{
    buffer_.flush_out();
    if (write_errno_ != 0)
        fail(write_errno_);
    if (::fsync(fd_) != 0)
        fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        refuse(path_, std::strerror(err));
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        refuse(path_, std::strerror(err));
    }
    sync_folder(target_);
}

// The destructor then removes the temporary file.
void AtomicFile::fail(int err) { refuse(path_, std::strerror(err)); }

AtomicFile::Buffer::Buffer(AtomicFile& file) : file_(file), buf_(buffer_size)
{
    setp(buf_.data(), buf_.data() + buf_.size());
}

bool AtomicFile::Buffer::flush_out()
{
    file_.write_now(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buf_.data(), buf_.data() + buf_.size());
    return file_.write_errno_ == 0;
}

AtomicFile::Buffer::int_type AtomicFile::Buffer::overflow(int_type c)
{
    if (!flush_out())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize AtomicFile::Buffer::xsputn(const char* s, std::streamsize n)
{
    if (n > epptr() - pptr()) {
        if (!flush_out())
            return 0;
        if (n >= static_cast<std::streamsize>(buf_.size())) {
            file_.write_now(s, static_cast<std::size_t>(n));
            return file_.write_errno_ == 0 ? n : 0;
        }
    }
    std::memcpy(pptr(), s, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
}

int AtomicFile::Buffer::sync() { return flush_out() ? 0 : -1; }

void write_file_atomically(const std::string& path, std::string_view bytes, NewFileMode mode)
{
    AtomicFile file(path, mode);
    file.write(bytes);
    file.commit();
}

} // namespace vx
