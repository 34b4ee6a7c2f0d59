// SPDX-License-Identifier: MIT
// An output of the command-line program: a file written atomically
// (AtomicFile), or, where no rename can stand in for it, written straight
// through: standard output ("-") and targets that are no regular file (a
// pipe, a terminal, /dev/null). Invariant: nothing reaches an atomic target
// before commit(); a failed write is remembered, the bytes after it are
// dropped, and commit() reports it.
#pragma once

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "io/atomic_file.h"
#include "io/fd_writer.h"

namespace vx {

// An open that a stop signal ended while it waited for a FIFO's reader.
class OpenStopped : public FileError {
public:
    using FileError::FileError;
};

class OutputFile {
public:
    // The name standard output goes by in messages.
    static constexpr const char* standard_output = "standard output";

    // Opens the output at once, so that a path that cannot be written fails
    // before any work: creates the temporary file, or opens the pipe or
    // device for writing. Throws FileError. A FIFO without a reader is
    // waited for; SIGINT or SIGTERM caught by a handler meanwhile, or
    // *stop set before, ends the wait with OpenStopped.
    OutputFile(const std::string& path, NewFileMode mode, const std::atomic<bool>* stop = nullptr);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes);
    std::ostream& stream() { return atomic_ ? atomic_->stream() : stream_; }

    // Puts the file in place, or writes out what is buffered; throws
    // FileError "<name>: cannot save: <reason>" for a file and "<name>:
    // cannot write: <reason>" for a pipe, a device or standard output.
    void commit();

    // The path, or "standard output".
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::unique_ptr<AtomicFile> atomic_;
    int fd_ = -1;
    bool own_fd_ = false;
    FdWriter writer_;
    std::ostream stream_;
};

} // namespace vx
