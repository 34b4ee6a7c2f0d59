// SPDX-License-Identifier: MIT
#include "cli/state_file.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#include "cli/outputs.h"
#include "io/file_error.h"
#include "io/system_file.h"

namespace vx::cli {

namespace {

// Writes a run's state and clock as keyed text lines and reads them back, so that a later run can
// continue. Writer and parser share no table of the format: the keys, their order and their value
// counts are spelled out in both, so a change to one must be made in the other. Reading goes from
// the path or standard input into one bounded string, which is then taken apart line by line; the
// first mismatch ends it with a FileError naming the source.
constexpr const char* magic = "vexorbia state 1";

std::string real(double v)
{
    // The longest result, such as -1.2345678901234567e-308, takes 24 characters, so 40 leave room.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The lines of a state file, read in order, each split into words.
class Lines {
public:
    Lines(const std::string& text, const std::string& name) : in_(text), name_(name) {}

    // The next line's words after its key, which must be `key`.
    std::vector<std::string> next(const char* key, std::size_t count)
    {
        std::string line;
        if (!std::getline(in_, line))
            fail("the file ends before \"" + std::string(key) + "\"");
        ++number_;
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        // A blank line gives no words and fails here too, so blank lines are accepted only after
        // the last body. Extra blanks between words do not matter.
        if (w.empty() || w[0] != key)
            fail("expected \"" + std::string(key) + "\"");
        if (w.size() != count + 1)
            fail("\"" + std::string(key) + "\" takes " + std::to_string(count) + " values");
        w.erase(w.begin());
        return w;
    }

    // The whole word must be consumed, so "1.5x" fails, while overflow shows as ERANGE with an
    // infinite result. A written "inf" passes, since strtod takes it without ERANGE.
    double real(const std::string& word)
    {
        errno = 0;
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        // Underflow to a subnormal is exact for what this file writes.
        if (end == word.c_str() || *end != '\0' || (errno == ERANGE && std::isinf(v)))
            fail("\"" + word + "\" is not a number");
        return v;
    }

    long long integer(const std::string& word, long long low, long long high)
    {
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(word.c_str(), &end, 10);
        if (end == word.c_str() || *end != '\0' || errno == ERANGE || v < low || v > high)
            fail("\"" + word + "\" is not a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high));
        return v;
    }

    // strtoull accepts a minus sign and wraps, so "-1" would come back as 2^64 - 1; the sign is
    // therefore refused by hand.
    std::uint64_t unsigned_integer(const std::string& word)
    {
        errno = 0;
        char* end = nullptr;
        const unsigned long long v = std::strtoull(word.c_str(), &end, 10);
        if (word.empty() || word[0] == '-' || *end != '\0' || errno == ERANGE)
            fail("\"" + word + "\" is not a whole number from 0 to 2^64 - 1");
        return v;
    }

    void end()
    {
        std::string line;
        while (std::getline(in_, line)) {
            ++number_;
            if (line.find_first_not_of(" \t\r") != std::string::npos)
                fail("unexpected text after the last body");
        }
    }

    [[noreturn]] void fail(const std::string& why)
    {
        throw FileError(name_, "line " + std::to_string(number_) + ": " + why);
    }

private:
    std::istringstream in_;
    // A reference, not a copy: the caller's string must outlive this object.
    const std::string& name_;
    // Counts the lines read so far, so a failure names the line last read; when the file ends
    // early that is the last line present.
    int number_ = 0;
};

} // namespace

std::string state_file_text(const SystemState& s, const RunClock& c)
{
    std::string t = std::string(magic) + "\n";
    t += "dt " + real(s.dt) + "\n";
    t += "steps " + real(s.steps) + "\n";
    t += "counter " + std::to_string(c.elapsed) + "\n";
    t += "counted_steps " + std::to_string(c.steps_done) + "\n";
    t += "total " + real(c.total) + "\n";
    t += "total_steps " + real(c.steps) + "\n";
    t += "area " + real(s.xs) + " " + real(s.ys) + "\n";
    t += "view " + std::to_string(s.ox) + " " + std::to_string(s.oy) + " " + std::to_string(s.oz) +
         "\n";
    const std::int32_t n = s.body_count > 0 ? s.body_count : 0;
    t += "bodies " + std::to_string(n) + "\n";
    for (std::int32_t i = 0; i < n; ++i) {
        const TBody& b = s.bodies[i];
        t += "body " + std::to_string(i + 1) + (b.active ? " 1 " : " 0 ") + real(b.mass);
        for (double v : {b.pos.x, b.pos.y, b.pos.z, b.vel.x, b.vel.y, b.vel.z})
            t += " " + real(v);
        t += "\n";
    }
    return t;
}

SavedState parse_state_file(const std::string& text, const std::string& name)
{
    Lines in(text, name);
    // The character after the magic must be a newline or the end of the text, so "vexorbia state
    // 10" is refused although it starts with the magic.
    if (text.compare(0, std::strlen(magic), magic) != 0 ||
        (text.size() > std::strlen(magic) && text[std::strlen(magic)] != '\n'))
        throw FileError(name,
                        "not a state file (its first line is not \"" + std::string(magic) + "\")");
    (void)in.next("vexorbia", 2); // the first line, checked above
    SavedState r;
    SystemState& s = r.system;
    s.dt = in.real(in.next("dt", 1)[0]);
    s.steps = in.real(in.next("steps", 1)[0]);
    r.clock.elapsed = in.integer(in.next("counter", 1)[0], INT64_MIN, INT64_MAX);
    r.clock.steps_done = in.unsigned_integer(in.next("counted_steps", 1)[0]);
    r.clock.total = in.real(in.next("total", 1)[0]);
    r.clock.steps = in.real(in.next("total_steps", 1)[0]);
    const std::vector<std::string> area = in.next("area", 2);
    s.xs = in.real(area[0]);
    s.ys = in.real(area[1]);
    const std::vector<std::string> view = in.next("view", 3);
    s.ox = static_cast<std::int32_t>(in.integer(view[0], INT32_MIN, INT32_MAX));
    s.oy = static_cast<std::int32_t>(in.integer(view[1], INT32_MIN, INT32_MAX));
    s.oz = static_cast<std::int32_t>(in.integer(view[2], INT32_MIN, INT32_MAX));
    // The count is limited to 2^24 = 16777216 and then by the number of lines, both before
    // alloc_bodies sees it. The line test is loose, since it counts the header lines too; a
    // missing body still fails in next().
    const auto n = static_cast<std::int32_t>(in.integer(in.next("bodies", 1)[0], 0, 1 << 24));
    // No memory for bodies whose lines are not there.
    if (n > std::count(text.begin(), text.end(), '\n') + 1)
        in.fail("\"bodies\" says more bodies than the file has lines");
    s.body_count = n;
    s.bodies = alloc_bodies(n);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::vector<std::string> w = in.next("body", 9);
        // Body numbers must run 1, 2, 3 without gaps, so a swapped or repeated line is caught.
        if (in.integer(w[0], 1, INT32_MAX) != i + 1)
            in.fail("expected body " + std::to_string(i + 1));
        TBody& b = s.bodies[i];
        b.active = in.integer(w[1], 0, 1) == 1;
        b.mass = in.real(w[2]);
        b.pos = {in.real(w[3]), in.real(w[4]), in.real(w[5])};
        b.vel = {in.real(w[6]), in.real(w[7]), in.real(w[8])};
        b.pos0 = b.pos;
        b.vel0 = b.vel;
    }
    in.end();
    return r;
}

SavedState read_state_file(const std::string& path)
{
    const std::string name = path == "-" ? standard_input : path;
    std::ifstream file;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file)
            throw FileError(path, std::string("cannot open: ") + std::strerror(errno));
    }
    std::istream& in = path == "-" ? std::cin : file;
    // As long as a system file may be, so that /dev/zero or an endless pipe ends.
    std::string text;
    char buf[65536];
    // The last read usually comes up short and sets the fail state, yet gcount() still holds its
    // bytes; without the second test the tail of the file would be lost.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        // Tested after each block, so the text passes the limit by at most one buffer.
        if (text.size() > max_system_file_bytes)
            throw FileError(name, "longer than a state file can be (128 MiB)");
    }
    if (in.bad())
        throw FileError(name, "cannot read");
    return parse_state_file(text, name);
}

SystemState final_system(const SystemState& s)
{
    SystemState r = copy_state(s);
    for (std::int32_t i = 0; i < r.body_count; ++i) {
        TBody& b = r.bodies[i];
        b.pos0 = b.pos;
        b.vel0 = b.vel;
        // Only this function clears the mass; state_file_text keeps it, because its body lines
        // carry the active flag themselves.
        if (!b.active)
            b.mass = 0;
    }
    return r;
}

} // namespace vx::cli
