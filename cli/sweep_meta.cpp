// SPDX-License-Identifier: MIT
#include "cli/sweep_meta.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "cli/outputs.h"
#include "io/file_error.h"
#include "io/system_file.h"
#include "text/chars.h"

namespace vx::cli {

namespace {

using nlohmann::json;

// The message in read_meta spells this limit out as 1 MiB and has to change with it.
constexpr std::size_t max_sidecar_bytes = std::size_t{1} << 20;

} // namespace

// The bytes of the system file as the reader takes them (up to the end or
// an 1A byte), in bounded memory; reading stops early after a control byte
// that no system file holds (a NUL from /dev/zero), the parse naming it.
std::string system_bytes(const std::string& file)
{
    const std::string name = file == "-" ? standard_input : file;
    const int fd = file == "-" ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw SystemFileError(file, std::string("cannot open: ") + std::strerror(errno));
    // Closes the file on each way out, the throws included, and leaves standard input open for its
    // owner.
    struct Closer {
        int fd;
        ~Closer()
        {
            if (fd != STDIN_FILENO)
                ::close(fd);
        }
    } closer{fd};
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw SystemFileError(name, std::string("cannot read: ") + std::strerror(errno));
        const std::string_view got(buf, static_cast<std::size_t>(n));
        // The 1A byte and what follows it are dropped: "ab", 1A, "cd" adds "ab". Without one, end
        // is npos and substr takes the whole block.
        const std::size_t end = got.find('\x1a');
        bytes.append(got.substr(0, end));
        // Tab to carriage return are allowed, as are bytes from 80 up, which are negative where
        // char is signed; hence the test for c >= 0. The block is already appended, so the parser
        // gets to see the offending byte.
        const bool control = std::any_of(got.begin(), got.end(), [](char c) {
            return (c >= 0 && c < '\t') || (c > '\r' && c < ' ') || c == '\x7f';
        });
        if (n == 0 || end != std::string_view::npos || control)
            return bytes;
        // Tested after the append, so the text exceeds the limit by one buffer at most before
        // reading ends.
        if (bytes.size() > max_system_file_bytes)
            throw SystemFileError(name, "cannot read: a system file holds at most " +
                                            std::to_string(max_system_file_bytes >> 20) + " MiB");
    }
}

std::string sidecar_path(const std::string& out) { return out + ".meta.json"; }

std::string meta_json(const SweepMeta& m)
{
    using ordered = nlohmann::ordered_json; // the fields in the order people read them
    // An empty shard is written as null, which parse_meta turns back into an empty string. "end"
    // is the point after the last row.
    const ordered j = {{"program", "vexorbia-cli"},
                       {"version", m.version},
                       {"system", {{"name", m.system}, {"sha256", m.system_sha256}}},
                       {"set", m.sets},
                       {"size", m.size},
                       {"grid", {{"vary", m.vary}, {"points", m.points}}},
                       {"shard", m.shard.empty() ? ordered() : ordered(m.shard)},
                       {"rows", {{"first", m.rows.first}, {"end", m.rows.last}}}};
    // The system's name may be any bytes: replaced where it is no UTF-8.
    return j.dump(2, ' ', false, ordered::error_handler_t::replace) + '\n';
}

// Has no grid, shard or rows, so parse_meta rejects this text at the field grid.
std::string run_meta_json(const RunMeta& m)
{
    using ordered = nlohmann::ordered_json;
    const ordered j = {{"program", "vexorbia-cli"},
                       {"version", m.version},
                       {"system", {{"name", m.system}, {"sha256", m.system_sha256}}},
                       {"set", m.sets},
                       {"size", m.size},
                       {"arguments", m.arguments}};
    return j.dump(2, ' ', false, ordered::error_handler_t::replace) + '\n';
}

// Takes the fields one by one and stops at the first that fails. Fields it does not know are
// ignored.
SweepMeta parse_meta(std::string_view text, const std::string& name)
{
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        throw FileError(name, std::string("no sweep sidecar: ") + e.what());
    }
    // Lives outside the try block so that the handler can still name the field being read.
    std::string field;
    try {
        SweepMeta m;
        // Notes the key before the lookup. A missing key and a failed conversion by the caller's
        // get both throw a json::exception, and the handler then reports the key noted last.
        const auto get = [&](const json& at, const char* key) -> const json& {
            field = key;
            return at.at(key);
        };
        if (get(j, "program").get<std::string>() != "vexorbia-cli")
            throw FileError(name, "no sweep sidecar: program is not vexorbia-cli");
        m.version = get(j, "version").get<std::string>();
        const json& system = get(j, "system");
        m.system = get(system, "name").get<std::string>();
        m.system_sha256 = get(system, "sha256").get<std::string>();
        m.sets = get(j, "set").get<std::vector<std::string>>();
        m.size = get(j, "size").get<std::string>();
        const json& grid = get(j, "grid");
        m.vary = get(grid, "vary").get<std::vector<std::string>>();
        m.points = get(grid, "points").get<std::uint64_t>();
        const json& shard = get(j, "shard");
        m.shard = shard.is_null() ? "" : shard.get<std::string>();
        const json& rows = get(j, "rows");
        // Braces evaluate from left to right, so the field noted is the right one for each of the
        // two numbers.
        m.rows = {get(rows, "first").get<std::uint64_t>(), get(rows, "end").get<std::uint64_t>()};
        field = "rows";
        // The end is excluded: with 10 points, 0 to 10 is the full grid, and 4 to 4 is a valid
        // range without rows.
        if (m.rows.first > m.rows.last || m.rows.last > m.points)
            throw FileError(name, "field rows: not a range of the grid's points");
        return m;
    } catch (const json::exception&) {
        throw FileError(name, "field " + field + ": missing or of the wrong type");
    }
}

SweepMeta read_meta(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileError(path, std::string("cannot open the sidecar: ") + std::strerror(errno));
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // The size is tested before the append, so text never grows past the limit; a file of
        // exactly the limit passes.
        if (n < 0 || text.size() + static_cast<std::size_t>(n) > max_sidecar_bytes) {
            // Saved before close, which may overwrite errno. Zero marks the case of a file that is
            // too large.
            const int err = n < 0 ? errno : 0;
            ::close(fd);
            throw FileError(path, err ? std::string("cannot read: ") + std::strerror(err)
                                      : "no sweep sidecar: larger than 1 MiB");
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return parse_meta(text, path);
}

std::optional<std::string> differing_field(const SweepMeta& a, const SweepMeta& b)
{
    if (a.version != b.version)
        return "the version";
    // The built-in system is not the file `new` writes (which keeps six
    // digits), though its sha256 is that file's.
    if ((a.system == "built-in") != (b.system == "built-in"))
        return "the system (built-in or a file)";
    // The system's name is not compared beyond "built-in" or not: copies of one file under two
    // names agree.
    if (a.system_sha256 != b.system_sha256)
        return "the system's sha256";
    // Compared as lists of texts, so the same settings in another order count as different.
    if (a.sets != b.sets)
        return "the set";
    if (a.size != b.size)
        return "the size";
    if (a.vary != b.vary || a.points != b.points)
        return "the grid";
    return std::nullopt;
}

} // namespace vx::cli
