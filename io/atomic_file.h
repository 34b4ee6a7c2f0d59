// SPDX-License-Identifier: MIT
// Every file the program writes goes through AtomicFile: the bytes go to a
// temporary file in the target's folder, which is flushed to the disk and
// renamed over the target only when all is written. Invariant: until
// commit() succeeds the target is untouched; a file left uncommitted is
// removed with its temporary. A replaced file keeps its permission bits,
// its owner and its group; a read-only one is refused, as writing it in
// place would be.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "io/fd_writer.h"
#include "io/file_error.h"

namespace vx {

struct ListedTemporary; // an entry of the list of temporaries (atomic_file.cpp)

// The permission bits of a new target (the umask applies); a replaced
// regular file keeps its own bits whatever this says.
enum class NewFileMode {
    owner_only = 0600, // files for the owner alone
    readable = 0666,   // system files, pictures, logs and traces
};

class AtomicFile {
public:
    // Creates the temporary file. Throws FileError "<path>: cannot save:
    // <reason>" when the target is no regular file, is read-only, or the
    // folder refuses it. A symbolic link, dangling or not, is followed to
    // the file it names.
    AtomicFile(const std::string& path, NewFileMode mode);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Buffered; a failed write is remembered and reported by commit().
    void write(std::string_view bytes) { writer_.write(bytes); }
    std::ostream& stream() { return stream_; }

    // Flushes, syncs, closes and renames over the target; throws FileError.
    void commit();

    const std::string& path() const { return path_; }

private:
    [[noreturn]] void fail(int err);
    void forget_temporary();

    std::string path_;
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    ListedTemporary* listed_ = nullptr; // temp_ as remove_temporaries_now() sees it
    FdWriter writer_;
    std::ostream stream_;
};

// The file that saving to `path` replaces or creates: a symbolic link,
// dangling or not, followed link by link as AtomicFile follows it. Throws
// FileError "<path>: cannot save: <reason>" for a loop or an unreadable link.
std::string saved_target(const std::string& path);

// The whole of `bytes` as the file at path, atomically.
void write_file_atomically(const std::string& path, std::string_view bytes, NewFileMode mode);

// Removes the temporary files of every AtomicFile still open, however many.
// Only reads atomics and calls unlink(), so a signal handler may call it
// before the process ends at once.
void remove_temporaries_now();

} // namespace vx
