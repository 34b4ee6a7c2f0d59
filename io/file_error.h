// SPDX-License-Identifier: MIT
// The one error of a file that cannot be read, written or parsed: what() is
// "<path>: <reason>", e.g. "orbit.png: cannot save: No space left on device".
#pragma once

#include <stdexcept>
#include <string>

namespace vx {

class FileError : public std::runtime_error {
public:
    FileError(const std::string& path, const std::string& reason)
        : std::runtime_error(path + ": " + reason)
    {}
};

// Standard output is a pipe whose reader has gone (`| head`): a failure the
// user asked for, which the command-line tool ends on without a message.
class ReaderGone : public FileError {
public:
    using FileError::FileError;
};

} // namespace vx
