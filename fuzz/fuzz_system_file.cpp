// SPDX-License-Identifier: MIT
// The system-file reader on any bytes. A file that loads writes back and
// loads again to the same system, whose text is then the same again; a
// refused file leaves the current system untouched, and its message names
// the file and a line that exists. Nothing else may escape the reader.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "io/system_file.h"

namespace {

using namespace vx;
using vx::fuzz::check;
using vx::fuzz::dump;

// The bytes go through a file in memory, so that the reader's own file
// handling runs as well.
int memory_file()
{
    static const int fd = ::memfd_create("system.ssf", MFD_CLOEXEC);
    return fd;
}

std::string memory_file_path() { return "/proc/self/fd/" + std::to_string(memory_file()); }

SystemState current()
{
    SystemState s;
    set_defaults(s);
    s.body_count = 3; // more bodies than the default, to see any change
    s.bodies = alloc_bodies(3);
    s.bodies[2].mass = 7;
    s.bodies[2].pos = {1, 2, 3};
    return s;
}

// The lines the reader sees: up to the first 1A byte, CR bytes aside.
std::int64_t lines_in(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\x1a'));
    return 1 + std::count(bytes.begin(), bytes.end(), '\n');
}

void check_refusal(const std::string& message, const std::string& path, std::string_view bytes)
{
    const std::string prefix = path + ": line ";
    check(message.compare(0, prefix.size(), prefix) == 0, "message names no line: " + message);
    std::int64_t line = 0;
    std::size_t i = prefix.size();
    for (; i < message.size() && message[i] >= '0' && message[i] <= '9' && line < 1'000'000'000;
         ++i)
        line = line * 10 + (message[i] - '0');
    check(i < message.size() && message[i] == ':', "no line number: " + message);
    check(
        line >= 1 && line <= lines_in(bytes),
        "line " + std::to_string(line) + " of " + std::to_string(lines_in(bytes)) + ": " + message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const int fd = memory_file();
    check(fd >= 0, "no memory file");
    check(::ftruncate(fd, 0) == 0 && ::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size),
          "cannot fill the memory file");

    const std::string path = memory_file_path();
    SystemState s = current();
    const std::string before = dump(s);
    try {
        read_system_file(path, s);
    } catch (const SystemFileError& e) {
        check(dump(s) == before, "a refused file changed the system");
        check_refusal(e.what(), path, bytes);
        return 0;
    } catch (const OutOfMemoryError&) {
        check(dump(s) == before, "a file that did not fit changed the system");
        return 0;
    }

    // Loaded: what it writes loads to a system that writes the same text,
    // and loading that text again gives the same system.
    const std::string text = system_file_text(s);
    const SystemState again = parse_system_file(text, "again.ssf");
    const std::string text_again = system_file_text(again);
    check(text_again == text, "written text changes on a round trip:\n" + text + "\n" + text_again);
    check(dump(parse_system_file(text_again, "third.ssf")) == dump(again),
          "the written text does not load to one system");
    for (std::int32_t i = 0; i < s.body_count; ++i)
        check(s.bodies[i].active == (s.bodies[i].mass != 0), "active does not follow the mass");
    return 0;
}
