// SPDX-License-Identifier: MIT
#include "io/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

// The temporaries that remove_temporaries_now() removes: a list that only
// grows, of entries that are reused, so that a signal handler can walk it
// while other threads list and forget names. An entry's name is its own
// copy; the handler reads it only while the entry is live, and an entry
// that a handler is reading is not taken for another name. The list is as
// long as the most temporaries ever open at once.
struct ListedTemporary {
    enum State { free, filling, live };
    std::atomic<int> state{filling};
    std::atomic<int> readers{0}; // signal handlers looking at the entry
    std::atomic<ListedTemporary*> next{nullptr};
    std::size_t capacity = 0;
    char* name = nullptr; // NUL-terminated, `capacity` bytes
};

namespace {

std::atomic<ListedTemporary*> listed_head{nullptr};

[[noreturn]] void refuse(const std::string& path, const std::string& reason)
{
    throw FileError(path, "cannot save: " + reason);
}

std::string folder_of(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? "" : target.substr(0, slash + 1);
}

} // namespace

// Saving through a symbolic link replaces the file it points to and keeps
// the link; a dangling link's target is created. Followed link by link, as
// the system would, up to its limit of 40.
std::string saved_target(const std::string& path)
{
    std::string target = path;
    for (int hops = 0;; ++hops) {
        struct stat link {};
        if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return target;
        if (hops == 40)
            refuse(path, std::strerror(ELOOP));
        std::vector<char> buf(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1);
        const ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size());
        if (n < 0)
            refuse(path, std::strerror(errno));
        const std::string next(buf.data(), static_cast<std::size_t>(n));
        target = next.starts_with('/') ? next : folder_of(target) + next;
    }
}

namespace {

// Lists `name` in a free entry that holds it, else in a new one.
ListedTemporary* list_temporary(const std::string& name)
{
    const std::size_t need = name.size() + 1;
    ListedTemporary* entry = nullptr;
    for (ListedTemporary* e = listed_head.load(); e && !entry; e = e->next.load()) {
        int expected = ListedTemporary::free;
        if (e->capacity < need ||
            !e->state.compare_exchange_strong(expected, ListedTemporary::filling))
            continue;
        // A handler that came before the claim may still read the old name.
        if (e->readers.load() == 0)
            entry = e;
        else
            e->state.store(ListedTemporary::free);
    }
    if (!entry) {
        const std::size_t capacity = std::max<std::size_t>(need, 256);
        auto name_room = std::make_unique<char[]>(capacity);
        entry = new ListedTemporary; // never freed: the list only grows
        entry->capacity = capacity;
        entry->name = name_room.release();
        ListedTemporary* head = listed_head.load();
        do
            entry->next.store(head);
        while (!listed_head.compare_exchange_weak(head, entry));
    }
    std::memcpy(entry->name, name.c_str(), need);
    entry->state.store(ListedTemporary::live);
    return entry;
}

// A fresh hidden file beside the target, ".<name>.XXXXXX", created with
// `mode` less the umask. When that name would be too long, the name is cut
// so that the temporary's name is no longer than the target's.
int create_temp(const std::string& path, const std::string& target, mode_t mode, std::string& temp)
{
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string dir = folder_of(target);
    std::string base = target.substr(dir.size());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = dir + "." + base + ".";
        for (int k = 0; k < 6; ++k)
            temp += letters[random() % (sizeof letters - 1)];
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno == ENAMETOOLONG && base.size() > 8 && base.size() == target.size() - dir.size()) {
            base.resize(base.size() - 8);
            continue;
        }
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
    : path_(path), target_(saved_target(path)), stream_(&writer_)
{
    // Only a regular file is replaced: a rename over a device, a pipe or a
    // folder would destroy it.
    struct stat old {};
    const bool replacing = ::stat(target_.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        refuse(path_, S_ISDIR(old.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    if (replacing && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0 &&
        errno == EACCES)
        refuse(path_, "the file is read-only");

    const int fd = create_temp(path_, target_, static_cast<mode_t>(mode), temp_);
    if (replacing) {
        // Owner and group as before where the system lets us (always for
        // root; an ordinary user keeps at least a group of theirs); the
        // permission bits come after, since a change of owner can clear some.
        struct stat now {};
        if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
            ::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(temp_.c_str());
            refuse(path_, std::strerror(err));
        }
    }
    try {
        listed_ = list_temporary(temp_);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        ::unlink(temp_.c_str());
        throw;
    }
    fd_ = fd;
    writer_.attach(fd_);
}

AtomicFile::~AtomicFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
    }
    forget_temporary();
}

void AtomicFile::forget_temporary()
{
    if (listed_)
        listed_->state.store(ListedTemporary::free);
    listed_ = nullptr;
}

void AtomicFile::commit()
{
    writer_.flush_out();
    if (writer_.error() != 0)
        fail(writer_.error());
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
    forget_temporary();
    sync_folder(target_);
}

// The destructor then removes the temporary file.
void AtomicFile::fail(int err) { refuse(path_, std::strerror(err)); }

void write_file_atomically(const std::string& path, std::string_view bytes, NewFileMode mode)
{
    AtomicFile file(path, mode);
    file.write(bytes);
    file.commit();
}

void remove_temporaries_now()
{
    static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<ListedTemporary*>::is_always_lock_free);
    for (ListedTemporary* e = listed_head.load(); e; e = e->next.load()) {
        e->readers.fetch_add(1);
        if (e->state.load() == ListedTemporary::live)
            ::unlink(e->name);
        e->readers.fetch_sub(1);
    }
}

} // namespace vx
