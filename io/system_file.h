// SPDX-License-Identifier: MIT
// The system file (.ssf): ASCII lines ending CR LF, fields separated by one
// space: a header line (0.961, body_count, dt, steps, xs, ys, 0), one line
// per body (mass, pos0 x y z, vel0 x y z) and a view line (ox, oy, oz).
// Saving replaces the file only once the new one is complete; loading
// replaces the state only once the whole file has been read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/file_error.h"
#include "sim/body.h"

namespace vx {

// A system file that cannot be read, written or parsed; what() names the
// path and the reason, e.g. "orbit.ssf: line 3: expected a real for the mass
// of body 2, found \"1,5e11\"".
class SystemFileError : public FileError {
public:
    using FileError::FileError;
    explicit SystemFileError(const FileError& e) : FileError(e) {}
};

// The format version that the header line carries; the reader ignores it.
inline constexpr double system_file_version = 0.961;

// "%g" with six significant digits, '.' always; "+INF", "-INF", "+NAN",
// "-NAN" for the non-finite values; "0" for either zero.
std::string format_real(double value);

// The whole file text of a system.
std::string system_file_text(const SystemState& s);

// A text that is exactly one real (or integer) field as the reader reads it,
// white space around it allowed; nothing when it is not.
std::optional<double> read_real_text(std::string_view text);
std::optional<std::int32_t> read_integer_text(std::string_view text);

// Parses a file text into a new system (bodies active where mass != 0).
// `name` is used in error messages. Throws SystemFileError, or
// OutOfMemoryError when the bodies present do not fit in memory.
SystemState parse_system_file(std::string_view text, const std::string& name);

// Writes s to path atomically (AtomicFile); a new file gets read and write
// for everyone less the umask, a replaced one keeps its permission bits.
void write_system_file(const std::string& path, const SystemState& s);

// The most bytes read from a system file: room for a million bodies written
// at full width, and a bound on the memory that a pipe or a device can make
// the reader use.
constexpr std::size_t max_system_file_bytes = std::size_t{128} << 20;

// Replaces s by the file's system only when the whole file was read. Reads
// at most max_system_file_bytes, and stops early after a byte that cannot
// belong to a system file (a NUL from /dev/zero, say).
void read_system_file(const std::string& path, SystemState& s);

// The same from an open descriptor (standard input, say), named `name` in
// messages; the descriptor stays open.
void read_system_file(int fd, const std::string& name, SystemState& s);

} // namespace vx
