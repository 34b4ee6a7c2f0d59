// SPDX-License-Identifier: MIT
// Prints the number texts of many doubles and the doubles of many texts,
// through the program's conversions and the C++ library's to_chars and
// from_chars that they stand on. Built natively and for the page, the two
// outputs must be the same bytes: the page's build supplies the library's
// double conversions itself (web/module/compat.h).
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "text/number_text.h"

namespace {

// Puts fixed edge cases and a repeatable pseudo-random sequence through number formatting and
// parsing, one output line for each value or text. main first collects all values and prints them,
// then reads the listed texts and finally generated ones. Both generating loops draw from this one
// state, so adding, removing or reordering a call of next changes every later random line. Doubles
// are also printed as 16 hexadecimal digits, which shows a one-bit difference or the sign of a
// zero or NaN.
std::uint64_t state = 0x9E3779B97F4A7C15u;
// A xorshift generator: three shifts folded into the state by exclusive or, with unsigned
// arithmetic that is the same on every platform. The state must not be 0, since 0 would give 0 for
// ever.
std::uint64_t next()
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Copying the bytes is the defined way to reinterpret them; a pointer cast would break the
// aliasing rules. Any pattern is accepted, infinities and NaNs included.
double from_bits(std::uint64_t b)
{
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

std::uint64_t bits(double d)
{
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Joins four library forms of v: shortest, general with 6 digits, scientific with 4 decimals and
// scientific with 767. to_chars writes no terminating zero, so each piece ends at the returned
// pointer, and it is copied out before buf is reused.
std::string chars(double v)
{
    char buf[1000];
    std::string out(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    out += ' ';
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6).ptr);
    out += ' ';
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 4).ptr);
    out += ' ';
    // 767 decimals hold the exact value of any double, so no rounding can hide a wrong digit. The
    // longest such text, with sign, point and exponent, has 775 characters and fits buf.
    out.append(buf,
               std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 767).ptr);
    return out;
}

void read(const std::string& text)
{
    // from_chars leaves v alone when it fails, so a failed reading prints the bits of -1,
    // bff0000000000000, and not an indeterminate value.
    double v = -1;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The printed offset tells how much was consumed: "12abc" gives ok 2, while "+1" gives invalid
    // 0, because from_chars takes no plus sign, although text_to_float reads it as 1.
    const char* ec = r.ec == std::errc{}                      ? "ok"
                     : r.ec == std::errc::result_out_of_range ? "range"
                     : r.ec == std::errc::invalid_argument    ? "invalid"
                                                              : "other";
    std::printf("read [%s] %s %d %016" PRIx64 " %016" PRIx64 "\n", text.c_str(), ec,
                static_cast<int>(r.ptr - text.data()), bits(v), bits(vx::text_to_float(text)));
}

} // namespace

int main()
{
    // Includes both zeros, the smallest subnormal and normal doubles and the largest one.
    // Infinities and NaNs are given as bits, which fixes the sign of each NaN.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  0.5,
                                  8640,
                                  3640,
                                  4e11,
                                  1.5e11,
                                  2e30,
                                  6e24,
                                  1e15,
                                  999999999999999,
                                  1e-5,
                                  0.0001,
                                  1.0 / 3,
                                  123.456,
                                  1e22,
                                  1e21,
                                  5e-324,
                                  2.2250738585072014e-308,
                                  1.7976931348623157e308,
                                  from_bits(0x7FF0000000000000u),
                                  from_bits(0xFFF0000000000000u),
                                  from_bits(0x7FF8000000000000u),
                                  from_bits(0xFFF8000000000000u),
                                  9.5,
                                  0.95,
                                  99999.95,
                                  1e100,
                                  123456789012345678.0};
    for (int i = 0; i < 6000; ++i) {
        // One draw makes two values. The second is an integer from -1000000 to 1000000 divided by
        // 2^0 to 2^15, chosen by the top four bits: a remainder of 1000003 with top bits 3 gives 3
        // / 8 = 0.375. Each seventh is scaled down by 1e-9.
        const std::uint64_t b = next();
        values.push_back(from_bits(b));
        // Short decimals, where the shortest form and the rounding ties lie.
        values.push_back(static_cast<double>(static_cast<std::int64_t>(b % 2000001) - 1000000) /
                         static_cast<double>(1u << (b >> 60)) * (i % 7 == 0 ? 1e-9 : 1.0));
    }
    for (const double v : values)
        std::printf("%016" PRIx64 " %s | %s | %s | %s\n", bits(v), chars(v).c_str(),
                    vx::format_number(v, "%.4e", 100).c_str(),
                    vx::format_number(v, "%.3e", 100).c_str(), vx::float_to_text(v).c_str());
    // Several pairs straddle a rounding limit: 2.4703282292062327e-324 lies just below half the
    // smallest subnormal and the next text just above, and 1.7976931348623158e308 still rounds to
    // the largest double while ...159e308 does not. 9007199254740993 is 2^53 + 1, a tie between
    // two doubles.
    const std::vector<std::string> texts = {"",
                                            "0",
                                            "-0",
                                            "1e400",
                                            "-1e400",
                                            "1e-400",
                                            "4.9e-324",
                                            "2.4703282292062327e-324",
                                            "2.4703282292062328e-324",
                                            "inf",
                                            "-inf",
                                            "nan",
                                            "infinity",
                                            "+1",
                                            " 1",
                                            "0x1A",
                                            "-0x1A",
                                            ".5",
                                            "5.",
                                            "1e",
                                            "1e+",
                                            "1,5",
                                            "12abc",
                                            "1.7976931348623158e308",
                                            "1.7976931348623159e308",
                                            "+INF",
                                            "-NAN",
                                            "9007199254740993",
                                            "0.1"};
    for (const std::string& t : texts)
        read(t);
    for (int i = 0; i < 3000; ++i) {
        char buf[64];
        const std::uint64_t digits = next() % 100000000000000000u;
        // From -350 to 349, so with up to 17 digits the texts pass both ends of the double range.
        // Separate statements keep the order of the draws fixed.
        const int exponent = static_cast<int>(next() % 700) - 350;
        std::snprintf(buf, sizeof buf, "%" PRIu64 "e%d", digits, exponent);
        read(buf);
        // 17 significant digits are enough to identify any finite double, so reading must give
        // back the drawn bits.
        std::snprintf(buf, sizeof buf, "%.17g", from_bits(next()));
        read(buf);
    }
}
