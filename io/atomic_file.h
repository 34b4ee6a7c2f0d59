// Every file the program writes goes through AtomicFile: the bytes go to a
// temporary file in the target's folder, which is flushed to the disk and
// renamed over the target only when all is written. Invariant: until
// commit() succeeds the target is untouched; a file left uncommitted is
// removed with its temporary.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_error.h"

namespace vx {

// The permission bits of a new target (the umask applies); a replaced
// regular file keeps its own bits whatever this says.
enum class NewFileMode {
    owner_only = 0600,  // system files
    readable = 0666,    // pictures, logs and traces
};

class AtomicFile {
public:
    // Creates the temporary file. Throws FileError "<path>: cannot save:
    // <reason>" when the target is no regular file or the folder refuses it.
    AtomicFile(const std::string& path, NewFileMode mode);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Buffered; a failed write is remembered and reported by commit().
    void write(std::string_view bytes);
    std::ostream& stream() { return stream_; }

    // Flushes, syncs, closes and renames over the target; throws FileError.
    void commit();

    const std::string& path() const { return path_; }

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(AtomicFile& file);
        bool flush_out();

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;

    private:
        AtomicFile& file_;
        std::vector<char> buf_;
    };

    void write_now(const char* data, std::size_t size);
    [[noreturn]] void fail(int err);

    std::string path_;
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    int write_errno_ = 0;
    Buffer buffer_;
    std::ostream stream_;
};

// The whole of `bytes` as the file at path, atomically.
void write_file_atomically(const std::string& path, std::string_view bytes, NewFileMode mode);

} // namespace vx
