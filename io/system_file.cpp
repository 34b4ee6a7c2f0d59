// SPDX-License-Identifier: MIT
#include "io/system_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "io/atomic_file.h"
#include "sim/system_edits.h"
#include "text/chars.h"

namespace vx {
namespace {

constexpr std::string_view line_end = "\r\n";

void append_line(std::string& out, std::span<const std::string> fields)
{
    bool first = true;
    for (const std::string& f : fields) {
        if (!first)
            out += ' ';
        out += f;
        first = false;
    }
    out += line_end;
}

} // namespace

std::string format_real(double value)
{
    if (!std::isfinite(value))
        return signed_non_finite_text(value);
    if (value == 0)
        return "0";
    // to_chars in general form with precision 6 is "%g" in the C locale,
    // rounded exactly from the binary value.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

std::string system_file_text(const SystemState& s)
{
    std::string out;
    const std::string header[] = {format_real(system_file_version),
                                  int_to_text(s.body_count),
                                  format_real(s.dt),
                                  format_real(s.steps),
                                  format_real(s.xs),
                                  format_real(s.ys),
                                  "0"};
    append_line(out, header);
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        std::string fields[body_quantities];
        for (int row = 1; row <= body_quantities; ++row)
            fields[row - 1] = format_real(body_quantity(s.bodies[i], row));
        append_line(out, fields);
    }
    const std::string view[] = {int_to_text(s.ox), int_to_text(s.oy), int_to_text(s.oz)};
    append_line(out, view);
    return out;
}

namespace {

// The data as the reader sees it: CR bytes dropped, ending at the first 1A.
std::string reader_data(std::string_view text)
{
    text = text.substr(0, text.find('\x1a'));
    std::string data;
    data.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            data += c;
    return data;
}

// One field of the file, described for messages only when one is needed.
struct FieldId {
    const char* kind; // "a real", "an integer"; null for the end of the file
    const char* name;
    std::int64_t body = 0; // numbered from 1; 0 for header and view fields
};

constexpr const char* a_real = "a real";
constexpr const char* an_integer = "an integer";

constexpr const char* body_field_names[body_quantities] = {"the mass", "pos0 x", "pos0 y", "pos0 z",
                                                           "vel0 x",   "vel0 y", "vel0 z"};

// The header's seven fields and the view line's three, which every system
// file has beside its bodies' fields.
constexpr std::uint64_t header_and_view_fields = 10;

// How much of a malformed word its message quotes, and so how many bytes
// the reader keeps after a stray byte: the word's first bytes and one more,
// which shows that the quote was cut short.
constexpr std::size_t quoted_word_bytes = 40;

// Reads the fields of the data in order. A field that fails raises
// SystemFileError naming the line and the whole word (run of non-white
// characters) it stands in, told as the first field that began that word.
class FieldReader {
public:
    FieldReader(std::string_view data, const std::string& name) : d_(data), name_(name) {}

    double real(FieldId f)
    {
        begin_field(f);
        std::size_t p = pos_;
        const bool negative = read_sign(d_, p);
        double non_finite;
        if (p > pos_ && read_non_finite_word(d_, p, negative, non_finite)) {
            pos_ = p;
            return non_finite;
        }
        const std::size_t start = p;
        std::size_t digits = 0;
        for (; p < d_.size() && is_digit(d_[p]); ++p)
            ++digits;
        if (p < d_.size() && d_[p] == '.')
            for (++p; p < d_.size() && is_digit(d_[p]); ++p)
                ++digits;
        if (digits == 0)
            malformed();
        if (p < d_.size() && (d_[p] == 'e' || d_[p] == 'E')) {
            ++p;
            read_sign(d_, p);
            if (p >= d_.size() || !is_digit(d_[p]))
                malformed();
            while (p < d_.size() && is_digit(d_[p]))
                ++p;
        }
        const std::string_view num = d_.substr(start, p - start);
        double v = 0;
        const auto r =
            std::from_chars(num.data(), num.data() + num.size(), v, std::chars_format::general);
        if (r.ec == std::errc::result_out_of_range)
            v = out_of_range_magnitude(num);
        pos_ = p;
        return negative ? -v : v;
    }

    std::int32_t integer(FieldId f)
    {
        begin_field(f);
        std::size_t p = pos_;
        const bool negative = read_sign(d_, p);
        if (p >= d_.size() || !is_digit(d_[p]))
            malformed();
        // Accumulated in 32 bits, wrapping around as the value overflows.
        std::uint32_t v = 0;
        if (d_[p] == '0' && p + 1 < d_.size() && (d_[p + 1] == 'x' || d_[p + 1] == 'X')) {
            p += 2;
            if (p >= d_.size() || hex_value(d_[p]) < 0)
                malformed();
            for (; p < d_.size() && hex_value(d_[p]) >= 0; ++p)
                v = v * 16u + static_cast<std::uint32_t>(hex_value(d_[p]));
        } else if (d_[p] == '0') {
            for (++p; p < d_.size() && is_octal_digit(d_[p]); ++p)
                v = v * 8u + static_cast<std::uint32_t>(d_[p] - '0');
        } else {
            for (; p < d_.size() && is_digit(d_[p]); ++p)
                v = v * 10u + static_cast<std::uint32_t>(d_[p] - '0');
        }
        if (negative)
            v = 0u - v;
        pos_ = p;
        return static_cast<std::int32_t>(v);
    }

    // Whether only white space is left.
    bool at_end()
    {
        skip_space();
        return pos_ >= d_.size();
    }

    // Nothing but white space may follow the view line.
    void expect_end()
    {
        skip_space();
        if (pos_ < d_.size()) {
            note_word({nullptr, nullptr});
            malformed();
        }
    }

private:
    void skip_space()
    {
        while (pos_ < d_.size() && is_blank(d_[pos_]))
            ++pos_;
    }

    void begin_field(FieldId f)
    {
        skip_space();
        if (pos_ >= d_.size())
            missing(f);
        note_word(f);
    }

    // A field that starts right after the previous one continues its word.
    void note_word(FieldId f)
    {
        if (pos_ == 0 || is_blank(d_[pos_ - 1])) {
            word_start_ = pos_;
            word_field_ = f;
        }
    }

    std::int64_t line_at(std::size_t p) const
    {
        return 1 + std::count(d_.begin(), d_.begin() + static_cast<std::ptrdiff_t>(p), '\n');
    }

    static std::string describe(FieldId f)
    {
        if (!f.kind)
            return "the end of the file after the view line";
        std::string s = std::string(f.kind) + " for " + f.name;
        if (f.body > 0)
            s += " of body " + std::to_string(f.body);
        return s;
    }

    [[noreturn]] void fail(std::size_t p, FieldId f, const std::string& found) const
    {
        throw SystemFileError(name_, "line " + std::to_string(line_at(p)) + ": expected " +
                                         describe(f) + ", found " + found);
    }

    [[noreturn]] void missing(FieldId f) const
    {
        // The line where the text stops, not a line after its last line end.
        std::size_t end = d_.size();
        while (end > 0 && is_blank(d_[end - 1]))
            --end;
        fail(end, f, "the end of the file");
    }

    // The word is quoted with bytes outside printable ASCII as \xNN, and
    // cut short when long.
    [[noreturn]] void malformed() const
    {
        constexpr std::size_t max_shown = quoted_word_bytes;
        std::string found = "\"";
        std::size_t p = word_start_;
        for (; p < d_.size() && !is_blank(d_[p]) && p - word_start_ < max_shown; ++p) {
            const auto c = static_cast<unsigned char>(d_[p]);
            if (c > 0x20 && c < 0x7f && c != '"' && c != '\\') {
                found += static_cast<char>(c);
            } else {
                static constexpr char hex[] = "0123456789ABCDEF";
                found += "\\x";
                found += hex[c >> 4];
                found += hex[c & 15];
            }
        }
        if (p < d_.size() && !is_blank(d_[p]))
            found += "...";
        found += '"';
        fail(word_start_, word_field_, found);
    }

    std::string_view d_;
    const std::string& name_;
    std::size_t pos_ = 0;
    std::size_t word_start_ = 0;
    FieldId word_field_{nullptr, nullptr};
};

// Every field takes at least one byte that is not white space.
std::size_t non_blank_bytes(std::string_view data)
{
    return static_cast<std::size_t>(
        std::count_if(data.begin(), data.end(), [](char c) { return !is_blank(c); }));
}

// Parses the reader's data (CR bytes dropped, cut at the first 1A).
SystemState parse_fields(std::string_view data, const std::string& name)
{
    FieldReader r(data, name);
    SystemState s;
    r.real({a_real, "the version"});
    s.body_count = r.integer({an_integer, "the body count"});
    s.dt = r.real({a_real, "dt"});
    s.steps = r.real({a_real, "steps"});
    s.xs = r.real({a_real, "xs"});
    s.ys = r.real({a_real, "ys"});
    r.real({a_real, "the reserved field"});

    // The bodies are stored only when the data has room for all their
    // fields; a count beyond that (2147483647, say) fails as a missing field
    // before anything of its size is allocated.
    const bool room = s.body_count <= 0 ||
                      std::uint64_t{static_cast<std::uint32_t>(s.body_count)} * body_quantities +
                              header_and_view_fields <=
                          non_blank_bytes(data);
    if (room)
        s.bodies = alloc_bodies(s.body_count);
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const std::int64_t number = std::int64_t{i} + 1;
        double v[body_quantities];
        for (int k = 0; k < body_quantities; ++k)
            v[k] = r.real({a_real, body_field_names[k], number});
        TBody scratch;
        TBody& b = room ? s.bodies[i] : scratch;
        b.mass = v[0];
        b.pos0 = {v[1], v[2], v[3]};
        b.vel0 = {v[4], v[5], v[6]};
        b.active = b.mass != 0; // quietly: a "+NAN" mass is read, and faults in the run
    }
    s.ox = r.integer({an_integer, "ox"});
    s.oy = r.integer({an_integer, "oy"});
    s.oz = r.integer({an_integer, "oz"});
    r.expect_end();
    return s;
}

std::string error_text(int err) { return std::strerror(err); }

// Closes a file descriptor when it goes out of scope.
struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Whether a byte can stand in a system file's data: white space, digits,
// signs, the point, exponent and hexadecimal letters, "INF" and "NAN".
bool can_belong(char c)
{
    return is_blank(c) || hex_value(c) >= 0 || c == '+' || c == '-' || c == '.' || c == 'x' ||
           c == 'X' || c == 'e' || c == 'I' || c == 'N';
}

// The reader's data of a file, read in bounded time and memory: reading
// stops at the first 1A byte, a little after the first byte that cannot
// belong to a system file (enough to quote the word it stands in), or with
// an error beyond max_system_file_bytes. Reads pipes and devices too.
std::string read_reader_data(int fd, const std::string& path)
{
    // Enough bytes after a stray one for the message's quote of its word.
    constexpr std::size_t quoted_after = quoted_word_bytes + 1;
    std::string data;
    std::size_t stray_at = std::string::npos;
    std::size_t total = 0;
    std::vector<char> buf(65536);
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw SystemFileError(path, "cannot read: " + error_text(errno));
        }
        if (n == 0)
            return data;
        total += static_cast<std::size_t>(n);
        if (total > max_system_file_bytes)
            throw SystemFileError(path, "cannot read: a system file holds at most " +
                                            std::to_string(max_system_file_bytes >> 20) + " MiB");
        for (ssize_t k = 0; k < n; ++k) {
            const char c = buf[static_cast<std::size_t>(k)];
            if (c == '\x1a')
                return data;
            if (c == '\r')
                continue;
            if (stray_at == std::string::npos && !can_belong(c))
                stray_at = data.size();
            data += c;
            if (stray_at != std::string::npos && data.size() >= stray_at + quoted_after)
                return data;
        }
    }
}

// A text that is one field and nothing else, read by `read`.
template <class Read>
auto read_one_field(std::string_view text, Read read)
    -> std::optional<decltype(read(std::declval<FieldReader&>()))>
{
    const std::string name;
    FieldReader r(text, name);
    try {
        const auto v = read(r);
        if (!r.at_end())
            return std::nullopt;
        return v;
    } catch (const SystemFileError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<double> read_real_text(std::string_view text)
{
    return read_one_field(text, [](FieldReader& r) { return r.real({a_real, "the value"}); });
}

std::optional<std::int32_t> read_integer_text(std::string_view text)
{
    return read_one_field(text, [](FieldReader& r) {
        return r.integer({an_integer, "the value"});
    });
}

SystemState parse_system_file(std::string_view text, const std::string& name)
{
    try {
        return parse_fields(reader_data(text), name);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
}

void write_system_file(const std::string& path, const SystemState& s)
{
    try {
        write_file_atomically(path, system_file_text(s), NewFileMode::readable);
    } catch (const FileError& e) {
        throw SystemFileError(e);
    }
}

void read_system_file(int fd, const std::string& name, SystemState& s)
{
    try {
        const std::string data = read_reader_data(fd, name);
        s = parse_fields(data, name);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
}

void read_system_file(const std::string& path, SystemState& s)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw SystemFileError(path, "cannot open: " + error_text(errno));
    FdCloser closer{fd};
    read_system_file(fd, path, s);
}

} // namespace vx
