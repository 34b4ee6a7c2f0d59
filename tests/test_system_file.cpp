// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/system_file.h"
#include "tests/support/bits.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/message_of.h"
#include "tests/support/state_dump.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Checks how a system is turned into the text of a system file and back, and how saving and
// loading behave when the file system or the text gets in the way. The format tests work on
// strings through system_file_text and parse_system_file, while the SystemFileDir tests go through
// write_system_file and read_system_file on paths. Tables of cases drive most of the checks,
// comparing dumps, bit patterns and exact error messages. Load tests start from a sentinel system,
// so a value left over from before the load or a partial change shows up. Tests that change the
// umask, a resource limit or a signal handler put the old setting back, because that state belongs
// to the whole process.
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// The header holds the version, body count, dt, steps, xs, ys and one more field. Each body line
// holds a mass, pos0 and vel0, and the last line holds ox, oy and oz. With the CR LF pairs the
// lines take 33 + 19 + 29 + 11 = 92 bytes, a size that other tests here rely on.
const std::string default_text =
    "0.961 2 8640 3640 4e+11 4e+11 0\r\n"
    "2e+30 0 0 0 0 0 0\r\n"
    "6e+24 1.5e+11 0 0 0 30000 0\r\n"
    "-45 -45 0\r\n";

SystemState defaults()
{
    SystemState s;
    set_defaults(s);
    return s;
}

// A system unlike any in the files below, to show that a failed load
// leaves it alone.
SystemState sentinel()
{
    SystemState s;
    // The count says 3 while four bodies are allocated below, so code that derives one from the
    // other would change the dump.
    s.body_count = 3;
    s.dt = 1.25;
    s.steps = 7;
    s.xs = 3e9;
    s.ys = 5e9;
    s.ox = 10;
    s.oy = 20;
    s.oz = 30;
    s.bodies = alloc_bodies(4);
    for (std::int32_t i = 0; i < 4; ++i) {
        s.bodies[i].mass = 1e20 * (i + 1);
        // pos, pos0 and vel0 all differ, so a load that copied one over another could not go
        // unnoticed.
        s.bodies[i].pos = {1, 2, 3};
        s.bodies[i].pos0 = {4, 5, 6};
        s.bodies[i].vel0 = {7, 8, 9};
        s.bodies[i].acc = {0.5, 0.25, 0.125};
        // Body 1 is off although its mass is not zero, a state that a load would not produce,
        // since loading sets the flag from the mass.
        s.bodies[i].active = i != 1;
    }
    return s;
}

// Reads in binary so that CR LF pairs are compared as they stand. A file that cannot be opened
// gives an empty string, which then fails the comparison in the caller.
std::string read_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole contents without translating bytes, so CR, NUL and 1A reach the reader as
// given. The stream closes on return, which flushes the text before the caller loads it.
void write_bytes(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A fresh folder for each test, removed afterwards.
using SystemFileDir = TempDirTest;

// Six significant digits are kept, and exponent form starts at 1e6 and below 1e-4. Exact ties go
// to the even digit: 1234565 gives 1.23456e+06, and 999999.5 rounds up to 1e+06. Two results
// differ from plain printf: negative zero loses its sign, and non-finite values are written as
// +INF, -INF, +NAN or -NAN.
TEST(SystemFileFormat, RealsAsPrintfG)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.961, "0.961"},
        {8640, "8640"},
        {30000, "30000"},
        {123456, "123456"},
        {1e6, "1e+06"},
        {4e11, "4e+11"},
        {1.5e11, "1.5e+11"},
        {0.0001, "0.0001"},
        {1e-5, "1e-05"},
        {1e100, "1e+100"},
        {-1.5e11, "-1.5e+11"},
        {0.000123456, "0.000123456"},
        {999999.5, "1e+06"},
        {1234567, "1.23457e+06"},
        {1234565, "1.23456e+06"},
        {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
        {0.0, "0"},
        {-0.0, "0"},
        {inf, "+INF"},
        {-inf, "-INF"},
        {nan, "+NAN"},
        {-nan, "-NAN"},
    };
    // The bit pattern in the failure text tells apart values that print alike, such as the two
    // zeros or the two NaNs.
    for (const Case& c : cases)
        EXPECT_EQ(format_real(c.value), c.text) << hex(c.value);
}

TEST(SystemFileFormat, DefaultSystemIsTheKnown92Bytes)
{
    const std::string text = system_file_text(defaults());
    EXPECT_EQ(text.size(), 92u);
    EXPECT_EQ(text, default_text);
}

TEST(SystemFileFormat, NoBodyLinesForACountOfZeroOrLess)
{
    // The smallest 32-bit value is included because negating it overflows, so a loop bound or size
    // worked out from the count must not do that.
    for (std::int32_t count : {0, -3, std::numeric_limits<std::int32_t>::min()}) {
        SystemState s = defaults();
        s.body_count = count;
        // The count is written as it is, negative or not. The two default bodies still held in s
        // must leave no trace in the text.
        const std::string header =
            "0.961 " + std::to_string(count) + " 8640 3640 4e+11 4e+11 0\r\n";
        EXPECT_EQ(system_file_text(s), header + "-45 -45 0\r\n");

        SystemState back = sentinel();
        back = parse_system_file(system_file_text(s), "none.ssf");
        EXPECT_EQ(back.body_count, count);
        // An empty body array is still an array: is_none() must be false even though the size is
        // 0.
        EXPECT_FALSE(back.bodies.is_none());
        EXPECT_EQ(back.bodies.size(), 0);
        EXPECT_EQ(back.ox, -45);
    }
}

TEST_F(SystemFileDir, DefaultSystemRoundTrip)
{
    const fs::path path = dir / "default.ssf";
    write_system_file(path.string(), defaults());
    EXPECT_EQ(read_bytes(path), default_text);

    // Starting from the sentinel proves that the load replaces the old four bodies and view rather
    // than merging into them.
    SystemState s = sentinel();
    read_system_file(path.string(), s);
    SystemState expected = defaults();
    // The file keeps six digits: body 0 comes back as the double nearest 2e30.
    expected.bodies[0].mass = std::bit_cast<double>(std::uint64_t{0x46393E5939A08CEA});
    EXPECT_EQ(dump(s), dump(expected));
}

// Whatever the writer writes the reader reads back: non-finite values,
// the 32-bit extremes, and `active` rebuilt from the mass alone.
TEST(SystemFileFormat, EverySavedSystemLoadsBack)
{
    SystemState s = defaults();
    s.body_count = 6;
    // Seven digits do not survive the six-digit form: 1234567 is written as 1.23457e+06 and comes
    // back as 1234570, which is checked below.
    s.steps = 1234567;
    s.ox = std::numeric_limits<std::int32_t>::min();
    s.oy = std::numeric_limits<std::int32_t>::max();
    s.bodies = alloc_bodies(6);
    // One body for each kind of mass: both infinities, both NaN signs, zero and an ordinary value.
    const double masses[6] = {inf, -inf, nan, -nan, 0, 5e24};
    for (int i = 0; i < 6; ++i) {
        s.bodies[i].mass = masses[i];
        s.bodies[i].pos0 = {-0.0, 1e-300, -1e300};
        s.bodies[i].vel0 = {inf, -nan, 0.1};
        // pos has no field in the file, so these nines must be lost on the way.
        s.bodies[i].pos = {9, 9, 9};
    }
    s.bodies[5].active = false; // switched off by a run before the save

    const SystemState back = parse_system_file(system_file_text(s), "all.ssf");
    EXPECT_EQ(back.steps, 1234570);
    EXPECT_EQ(back.ox, s.ox);
    EXPECT_EQ(back.oy, s.oy);
    ASSERT_EQ(back.bodies.size(), 6);
    // Just the zero mass switches a body off. A NaN or infinite mass counts as not zero, and body
    // 5 comes back on although it was off when saved.
    const bool active[6] = {true, true, true, true, false, true};
    for (int i = 0; i < 6; ++i) {
        const TBody& b = back.bodies[i];
        // Bits are compared because a NaN is unequal to itself and the sign of a NaN has to
        // survive too.
        EXPECT_EQ(bits(b.mass), bits(i == 5 ? 5e24 : masses[i])) << i;
        EXPECT_EQ(b.active, active[i]) << i;
        // The saved -0.0 was written as "0", so it returns as positive zero.
        EXPECT_EQ(bits(b.pos0.x), bits(0.0));
        EXPECT_EQ(b.pos0.y, 1e-300);
        EXPECT_EQ(b.pos0.z, -1e300);
        EXPECT_EQ(b.vel0.x, inf);
        EXPECT_TRUE(std::isnan(b.vel0.y) && std::signbit(b.vel0.y));
        EXPECT_EQ(b.vel0.z, 0.1);
        // Loading sets pos to zero and does not copy pos0 into it, even though pos0 is far from
        // zero here.
        EXPECT_EQ(b.pos, (Vec3{}));
    }
}

// Builds n body lines with masses 1e+20, 2e+20 and so on. As the masses differ, a lost, repeated
// or swapped body changes the result.
std::string bodies_text(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += std::to_string(i + 1) + "e+20 0 0 0 0 0 0\r\n";
    return text;
}

TEST(SystemFileRead, LenientFormsReadLikeTheWrittenFile)
{
    // Expected result for the cases whose count comes out as 0. "08640" is one of them: a leading
    // 0 means octal and 8 is not an octal digit, so the count ends as 0 and "8640" is left to be
    // dt.
    const std::string no_bodies = "0.961 0 8640 3640 4e+11 4e+11 0\r\n-45 -45 0\r\n";
    // Each text must load to the same system as its canonical form. In the wrap-around case
    // integers are taken modulo 2^32: 4294967296 becomes 0, while -4294967341 and 4294967251 both
    // become -45. In the case of other number forms, -0x2D and the octal -055 are both -45. A CR
    // is dropped even inside a field, so "86", CR, "40" reads as 8640.
    struct Case {
        const char* what;
        std::string text;
        std::string canonical;
    } cases[] = {
        {"all on one line",
         "0.961 2 8640 3640 4e+11 4e+11 0 2e+30 0 0 0 0 0 0 6e+24 1.5e+11 0 0 0 30000 0 -45 -45 0",
         default_text},
        {"tabs and many spaces",
         "0.961\t2  8640\t\t3640     4e+11 4e+11 0\r\n2e+30\t0 0 0 0 0 0\r\n"
         "   6e+24 1.5e+11 0 0 0 30000 0   \r\n-45\t-45\t0\r\n",
         default_text},
        {"blank lines, VT and FF",
         "\r\n\r\n0.961 2 8640 3640 4e+11 4e+11 0\r\n\r\n\v2e+30 0 0 0 0 0 0\f\r\n"
         "6e+24 1.5e+11 0 0 0 30000 0\r\n\r\n-45 -45 0\r\n\r\n\r\n",
         default_text},
        {"no last line end", default_text.substr(0, default_text.size() - 2), default_text},
        {"LF only",
         "0.961 2 8640 3640 4e+11 4e+11 0\n2e+30 0 0 0 0 0 0\n6e+24 1.5e+11 0 0 0 30000 0\n"
         "-45 -45 0\n",
         default_text},
        {"CR bytes dropped inside a field",
         "0.961 2 86\r40 3640 4e+11 4e+11 0\r\n2e+30 0 0 0 0 0 0\r\n"
         "6e+24 1.5e+11 0 0 0 30000 0\r\n-45 -45 0\r\n",
         default_text},
        {"other ways to write the same numbers",
         "0.961 +2 8.64E+3 3640. 400000000000 4e11 0.0\r\n2e30 0 .0 +0. 0e0 0 0\r\n"
         "6e+24 1.5e+11 0 0 0 30000 +0\r\n-0x2D -055 00\r\n",
         default_text},
        {"a 1A byte ends the data", default_text + "\x1a" + "this is never read", default_text},
        {"a 1A byte after the last field",
         default_text.substr(0, default_text.size() - 2) + "\x1a" + "5 5 5", default_text},
        {"\"010\" is octal 8",
         "0.961 010 8640 3640 4e+11 4e+11 0\r\n" + bodies_text(8) + "-45 -45 0\r\n",
         "0.961 8 8640 3640 4e+11 4e+11 0\r\n" + bodies_text(8) + "-45 -45 0\r\n"},
        {"\"0x1F\" is hexadecimal 31",
         "0.961 0x1F 8640 3640 4e+11 4e+11 0\r\n" + bodies_text(31) + "-45 -45 0\r\n",
         "0.961 31 8640 3640 4e+11 4e+11 0\r\n" + bodies_text(31) + "-45 -45 0\r\n"},
        {"\"08\" is 0 and then the field \"8640\"",
         "0.961 08640 3640 4e+11 4e+11 0\r\n-45 -45 0\r\n", no_bodies},
        {"32-bit wrap-around",
         "0.961 4294967296 8640 3640 4e+11 4e+11 0\r\n-4294967341 4294967251 -4294967296\r\n",
         no_bodies},
        {"a negative count with no body lines", "0.961 -3 8640 3640 4e+11 4e+11 0\r\n-45 -45 0\r\n",
         "0.961 -3 8640 3640 4e+11 4e+11 0\r\n-45 -45 0\r\n"},
        {"a body of zero mass", "0.961 1 8640 3640 4e+11 4e+11 0\r\n0 1 2 3 4 5 6\r\n-45 -45 0\r\n",
         "0.961 1 8640 3640 4e+11 4e+11 0\r\n0 1 2 3 4 5 6\r\n-45 -45 0\r\n"},
    };
    // Both sides go through the parser, so this proves that the forms agree with each other. The
    // exact values are pinned by the round-trip and field tests.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SystemState expected = parse_system_file(c.canonical, "canonical.ssf");
        SystemState s = sentinel();
        ASSERT_NO_THROW(s = parse_system_file(c.text, "lenient.ssf"));
        EXPECT_EQ(dump(s), dump(expected));
    }
    // In the table this text is its own canonical form, so a wrong flag would appear on both sides
    // and pass. The flag is therefore checked directly here.
    const SystemState zero = parse_system_file(
        "0.961 1 8640 3640 4e+11 4e+11 0\r\n0 1 2 3 4 5 6\r\n-45 -45 0\r\n", "zero.ssf");
    EXPECT_FALSE(zero.bodies[0].active);
}

// Each text stands as dt in an otherwise fixed file.
TEST(SystemFileRead, RealFieldValues)
{
    // Several cases sit on a rounding edge. 2.4703282292062328e-324 is just above half the
    // smallest denormal and rounds up to it, and 1.7976931348623158e308 is still close enough to
    // the largest double to stay finite. 9007199254740993 is 2^53 + 1, a tie that goes down to the
    // even neighbour, but one more nonzero digit far behind the point tips it up. Long digit runs
    // must be weighed together with the exponent: 21 leading digits after the point and e-310 give
    // zero.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"5.", 5},
        {".5", 0.5},
        {"-2.5E-1", -0.25},
        {"0.1", 0.1},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"0.000000000000000000001e-310", 0.0},
        {"1000000000000000000000e290", inf},
        {"0e999999999999999999999", 0.0},
        {"2.4703282292062328e-324", std::numeric_limits<double>::denorm_min()},
        {"1.7976931348623158e308", std::numeric_limits<double>::max()},
        // Nearest double, an exact tie going to the even one.
        {"9007199254740993", 9007199254740992.0},
        {"9007199254740993.000000000000000000001", 9007199254740994.0},
        {"+INF", inf},
        {"-INF", -inf},
    };
    for (const Case& c : cases) {
        // The count is 0, so no body lines are needed and dt is the one field that varies.
        const std::string text = std::string("0.961 0 ") + c.text + " 1 1 1 0\r\n0 0 0\r\n";
        const SystemState s = parse_system_file(text, "real.ssf");
        // Comparing bits keeps -0.0 apart from 0.0, which == would treat as equal.
        EXPECT_EQ(bits(s.dt), bits(c.value)) << c.text;
    }
    // NaN is checked by kind and sign, since the format carries nothing else about it.
    for (const char* text : {"+NAN", "-NAN"}) {
        const SystemState s =
            parse_system_file(std::string("0.961 0 ") + text + " 1 1 1 0\r\n0 0 0\r\n", "nan.ssf");
        EXPECT_TRUE(std::isnan(s.dt)) << text;
        EXPECT_EQ(std::signbit(s.dt), text[0] == '-') << text;
    }
}

// Each text stands as ox in an otherwise fixed file.
TEST(SystemFileRead, IntegerFieldValues)
{
    // Values beyond 32 bits keep their low 32 bits, read as signed: 2147483648 becomes the
    // minimum, 0xFFFFFFFF becomes -1 and 4294967298 becomes 2. The last case does not fit in 64
    // bits either, yet must give the exact value modulo 2^32, so digits have to wrap as they are
    // read rather than saturate.
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"00", 0},
        {"-0", 0},
        {"+7", 7},
        {"010", 8},
        {"-017", -15},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-0xff", -255},
        {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<std::int32_t>::min()},
        {"0xFFFFFFFF", -1},
        {"4294967298", 2},
        {"-4294967295", 1},
        {"99999999999999999999", 1661992959},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("0.961 0 1 1 1 1 0\r\n") + c.text + " 0 0\r\n";
        const SystemState s = parse_system_file(text, "int.ssf");
        EXPECT_EQ(s.ox, c.value) << c.text;
    }
}

// Joins four lines with CR LF, so a case can break one line and keep the others good, with line
// numbers 1 to 4 known in advance.
std::string with_default_lines(const std::string& header, const std::string& body1,
                               const std::string& body2, const std::string& view)
{
    return header + "\r\n" + body1 + "\r\n" + body2 + "\r\n" + view + "\r\n";
}

TEST_F(SystemFileDir, BrokenFilesNameTheLineAndChangeNothing)
{
    const std::string h = "0.961 2 8640 3640 4e+11 4e+11 0";
    const std::string b1 = "2e+30 0 0 0 0 0 0";
    const std::string b2 = "6e+24 1.5e+11 0 0 0 30000 0";
    const std::string v = "-45 -45 0";
    struct Case {
        const char* what;
        std::string text;
        std::string message; // after "<path>: "
    } cases[] = {
        {"an empty file", "", "line 1: expected a real for the version, found the end of the file"},
        {"only white space", "\r\n  \r\n\t",
         "line 1: expected a real for the version, found the end of the file"},
        {"a byte-order mark", "\xEF\xBB\xBF" + default_text,
         "line 1: expected a real for the version, found \"\\xEF\\xBB\\xBF0.961\""},
        {"a decimal comma in the header",
         with_default_lines("0.961 2 1,5 3640 4e+11 4e+11 0", b1, b2, v),
         "line 1: expected a real for dt, found \"1,5\""},
        {"a decimal comma in a mass", with_default_lines(h, b1, "1,5e11 1.5e+11 0 0 0 30000 0", v),
         "line 3: expected a real for the mass of body 2, found \"1,5e11\""},
        {"an exponent without digits",
         with_default_lines("0.961 2 8640 3640 1.5e 4e+11 0", b1, b2, v),
         "line 1: expected a real for xs, found \"1.5e\""},
        {"an exponent sign without digits", with_default_lines(h, "2e+30 2E+ 0 0 0 0 0", b2, v),
         "line 2: expected a real for pos0 x of body 1, found \"2E+\""},
        {"a lone sign for a real", with_default_lines(h, b1, "6e+24 1.5e+11 0 0 0 - 0", v),
         "line 3: expected a real for vel0 y of body 2, found \"-\""},
        {"a lone sign for an integer", with_default_lines(h, b1, b2, "-45 + 0"),
         "line 4: expected an integer for oy, found \"+\""},
        {"a point alone", with_default_lines("0.961 2 8640 . 4e+11 4e+11 0", b1, b2, v),
         "line 1: expected a real for steps, found \".\""},
        {"\"0x\" without a digit",
         with_default_lines("0.961 0xg 8640 3640 4e+11 4e+11 0", b1, b2, v),
         "line 1: expected an integer for the body count, found \"0xg\""},
        {"INF without its sign", with_default_lines(h, "INF 0 0 0 0 0 0", b2, v),
         "line 2: expected a real for the mass of body 1, found \"INF\""},
        {"inf in lower case", with_default_lines(h, "+inf 0 0 0 0 0 0", b2, v),
         "line 2: expected a real for the mass of body 1, found \"+inf\""},
        {"INFINITY", with_default_lines(h, b1, "+INFINITY 1.5e+11 0 0 0 30000 0", v),
         "line 3: expected a real for the mass of body 2, found \"+INFINITY\""},
        {"a non-finite integer", with_default_lines(h, b1, b2, "+INF -45 0"),
         "line 4: expected an integer for ox, found \"+INF\""},
        {"a file cut short", "0.961 2 8640",
         "line 1: expected a real for steps, found the end of the file"},
        {"fewer body lines than the count",
         with_default_lines("0.961 3 8640 3640 4e+11 4e+11 0", b1, b2, v),
         "line 4: expected a real for pos0 z of body 3, found the end of the file"},
        {"a count of two billion in a small file",
         with_default_lines("0.961 2000000000 8640 3640 4e+11 4e+11 0", b1, b2, v),
         "line 4: expected a real for pos0 z of body 3, found the end of the file"},
        {"the largest body count in a small file",
         with_default_lines("0.961 2147483647 8640 3640 4e+11 4e+11 0", b1, b2, v),
         "line 4: expected a real for pos0 z of body 3, found the end of the file"},
        {"more body lines than the count",
         with_default_lines("0.961 1 8640 3640 4e+11 4e+11 0", b1, b2, v),
         "line 3: expected an integer for ox, found \"6e+24\""},
        {"a zero-mass extra body line",
         "0.961 1 8640 3640 4e+11 4e+11 0\r\n" + b1 + "\r\n0 0 0 0 0 0 0\r\n" + v + "\r\n",
         "line 3: expected the end of the file after the view line, found \"0\""},
        {"text after the view line", default_text + "\r\nextra\r\n",
         "line 6: expected the end of the file after the view line, found \"extra\""},
        {"text glued to the last field", with_default_lines(h, b1, b2, "-45 -45 0abc"),
         "line 4: expected an integer for oz, found \"0abc\""},
        {"a 1A byte before the view line", h + "\r\n" + b1 + "\r\n" + b2 + "\r\n\x1a" + v,
         "line 3: expected an integer for ox, found the end of the file"},
        {"a NUL byte", with_default_lines(h, b1, b2, std::string("-45 \0-45 0", 10)),
         "line 4: expected an integer for oy, found \"\\x00-45\""},
        {"a very long word", with_default_lines(h, b1, b2, "-45 x" + std::string(100, 'y')),
         "line 4: expected an integer for oy, found \"x" + std::string(39, 'y') + "...\""},
    };
    const fs::path path = dir / "orbit.ssf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same path is rewritten for each case, so the expected message differs just in the
        // part after the path.
        write_bytes(path, c.text);
        SystemState s = sentinel();
        const std::string before = dump(s);
        EXPECT_EQ(message_of<SystemFileError>([&] { read_system_file(path.string(), s); }),
                  path.string() + ": " + c.message);
        // A load has to finish parsing before it touches the caller's system, since some of these
        // errors come after every body has been read.
        EXPECT_EQ(dump(s), before);
    }
    // The name in the messages is the one given.
    EXPECT_EQ(message_of<SystemFileError>([&] {
                  parse_system_file(with_default_lines(h, b1, "1,5e11 1.5e+11 0 0 0 30000 0", v),
                                    "orbit.ssf");
              }),
              "orbit.ssf: line 3: expected a real for the mass of body 2, found \"1,5e11\"");
}

// A device or a pipe that never ends is read in bounded time and memory:
// reading stops soon after a byte that cannot stand in a system file, and
// at the size bound for one that could go on forever.
TEST_F(SystemFileDir, EndlessInputsStopAtAStrayByteOrTheSizeBound)
{
    SystemState s = sentinel();
    const std::string before = dump(s);
    // The first NUL byte already rules the text out. The message quotes 40 bytes, each shown as a
    // four-character escape, and then the dots.
    EXPECT_EQ(
        message_of<SystemFileError>([&] { read_system_file("/dev/zero", s); }),
        "/dev/zero: line 1: expected a real for the version, found \"" +
            [] {
                std::string nuls;
                for (int i = 0; i < 40; ++i)
                    nuls += "\\x00";
                return nuls;
            }() +
            "...\"");
    EXPECT_EQ(dump(s), before);

    // A writer that never stops, giving fields that could all belong.
    const fs::path fifo = dir / "endless.ssf";
    // Opening a pipe for writing waits until someone opens it for reading, so the writer needs its
    // own thread.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // When the reader closes the pipe at the size bound, the next write raises SIGPIPE, which
    // would end the test process. Ignored, it makes write fail instead, and that is what stops the
    // writer's loop.
    const auto old_pipe = std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        // Each write offers 65536 bytes of "0 " pairs. These are good fields, so no stray byte
        // ends the reading early and the size bound has to.
        const std::string zeros = [] {
            std::string z;
            for (int i = 0; i < 32768; ++i)
                z += "0 ";
            return z;
        }();
        while (::write(fd, zeros.data(), zeros.size()) > 0) {}
        ::close(fd);
    });
    EXPECT_EQ(message_of<SystemFileError>([&] { read_system_file(fifo.string(), s); }),
              fifo.string() + ": cannot read: a system file holds at most 128 MiB");
    // The join comes before the handler is restored, since a write still under way could otherwise
    // raise SIGPIPE with its old effect.
    writer.join();
    std::signal(SIGPIPE, old_pipe);
    EXPECT_EQ(dump(s), before);
}

// Stopping early changes no message: a file with a stray byte and a long
// tail is refused as its whole text is.
TEST_F(SystemFileDir, StoppingAtAStrayByteKeepsTheMessage)
{
    const fs::path path = dir / "stray.ssf";
    // In the second text the word in error is thirty sevens and a "?", 31 bytes in all. The
    // message quotes 40 bytes, so nine of the "y" bytes behind the stray byte belong in it, and
    // the reader must take in that many before stopping.
    for (const std::string& stray :
         {std::string("0.961 2 8640 3640 4e+11 4e+11 0\r\n2e+30 0 0 0\0"),
          std::string("0.961 2 8640 3640 4e+11 4e+11 0\r\n2e+30 0 0 0 0 0 0 6e24 ") +
              std::string(30, '7') + "?",
          std::string("0.961 1 1 1 1 1 0\r\n1 2 3 4 5 6 7\r\n1 2 3 ") + "#"}) {
        const std::string text = stray + std::string(100000, 'y') + "\r\n-45 -45 0\r\n";
        write_bytes(path, text);
        SystemState s = sentinel();
        // The right side parses the whole text from memory under the same name, so the two
        // messages can differ only if stopping early loses something.
        EXPECT_EQ(message_of<SystemFileError>([&] { read_system_file(path.string(), s); }),
                  message_of<SystemFileError>([&] { parse_system_file(text, path.string()); }));
    }
}

TEST_F(SystemFileDir, UnreadableFilesGiveTheReason)
{
    // A folder can be opened for reading on Linux and fails at the first read, so the two cases
    // reach different steps and give different messages.
    struct Case {
        fs::path path;
        std::string message;
    } cases[] = {
        {dir / "absent.ssf", ": cannot open: No such file or directory"},
        {dir, ": cannot read: Is a directory"},
    };
    for (const Case& c : cases) {
        SystemState s = sentinel();
        const std::string before = dump(s);
        EXPECT_EQ(message_of<SystemFileError>([&] { read_system_file(c.path.string(), s); }),
                  c.path.string() + c.message);
        EXPECT_EQ(dump(s), before);
    }
}

// Under an address-space limit a large file's bodies cannot all be held:
// the failure is the out-of-memory error, and the old system stays.
TEST_F(SystemFileDir, OutOfMemoryKeepsTheOldSystem)
{
    const int count = 2'000'000;
    const fs::path path = dir / "large.ssf";
    // Each body line is 14 bytes, so the text is about 28 MB, well within the room left below.
    write_bytes(
        path, "0.961 " + std::to_string(count) + " 1 1 1 1 0\n" + [&] {
            std::string lines;
            for (int i = 0; i < count; ++i)
                lines += "1 0 0 0 0 0 0\n";
            return lines;
        }() + "0 0 0\n");

    SystemState s = sentinel();
    const std::string before = dump(s);
    // The first number in statm is the size of the address space in pages. It is read just before
    // the limit is set, so the limit counts from what the process already uses.
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    ASSERT_GT(pages, 0u);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    // Just the soft limit is lowered. An ordinary process may raise that again up to the hard
    // limit, but could not undo a lowered hard limit.
    rlimit small = old;
    // Room for the text, not for two million bodies.
    small.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{160} << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
    // Stays in place if the load succeeds, so the comparison below fails with a readable text.
    std::string what = "no error";
    try {
        read_system_file(path.string(), s);
    } catch (const OutOfMemoryError& e) {
        what = e.what();
    } catch (const std::exception& e) {
        // The prefix keeps another kind of exception from passing, even one with the same words.
        what = std::string("other error: ") + e.what();
    }
    // The limit is lifted before the checks, because dump and the test framework need memory
    // themselves.
    setrlimit(RLIMIT_AS, &old);
    EXPECT_EQ(what, "Out of memory");
    EXPECT_EQ(dump(s), before);
}

TEST_F(SystemFileDir, NewFileHonoursTheUmask)
{
    // A new file gets 0666 without the bits in the mask: 022 leaves 0644, 077 leaves 0600 and 002
    // leaves 0664.
    for (const auto& [mask, mode] :
         {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {002, 0664}}) {
        const fs::path path = dir / "new.ssf";
        // A file left from the round before would keep its own bits, so the umask would not be
        // tested.
        fs::remove(path);
        const mode_t old = ::umask(mask);
        write_system_file(path.string(), defaults());
        ::umask(old);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mask;
        EXPECT_EQ(read_bytes(path), default_text);
        // A single entry shows that the save left no temporary file behind.
        EXPECT_EQ(entries(), std::vector<std::string>{"new.ssf"});
    }
}

TEST_F(SystemFileDir, ReplacedFileKeepsItsPermissionBits)
{
    const fs::path path = dir / "kept.ssf";
    // 0400 stands last because write_bytes could not reopen such a file in a later round as an
    // ordinary user. The save must still work on it, so it has to replace the file instead of
    // opening it for writing.
    for (mode_t mode : {0644, 0640, 0755, 0400}) {
        write_bytes(path, "old contents");
        // chmod sets the exact bits, whatever the umask was when the file was made.
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        write_system_file(path.string(), defaults());
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(read_bytes(path), default_text);
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"kept.ssf"});
}

TEST_F(SystemFileDir, SavingThroughALinkReplacesItsTarget)
{
    const fs::path target = dir / "real.ssf";
    const fs::path link = dir / "link.ssf";
    write_bytes(target, "old contents");
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    // The relative target is resolved from the folder of the link, not from the working directory,
    // so a save has to do the same to find real.ssf.
    fs::create_symlink("real.ssf", link);
    write_system_file(link.string(), defaults());
    // Replacing the path as given would turn the link into a regular file and leave the target
    // with its old contents.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_bytes(target), default_text);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.ssf", "real.ssf"}));
}

TEST_F(SystemFileDir, FailedSaveLeavesTheOldFileAndNoTemporary)
{
    const std::string old_bytes = "the old file\r\n";
    const fs::path old_file = dir / "orbit.ssf";
    // The default system takes 92 bytes, so a limit of 91 fails on the last one, 40 part way and 0
    // at the start. The pipe must be refused by its type, since opening it for writing would wait
    // for a reader.
    struct Case {
        const char* what;
        fs::path path;
        long size_limit; // bytes a file may hold, or -1 for no limit
        const char* reason;
    } cases[] = {
        {"missing folder", dir / "missing" / "orbit.ssf", -1, "No such file or directory"},
        {"path under a regular file", old_file / "inner.ssf", -1, "Not a directory"},
        {"target is a folder", dir / "folder", -1, "Is a directory"},
        {"target is a pipe", dir / "pipe", -1, "not a regular file"},
        {"write fails at once", old_file, 0, "File too large"},
        {"write fails part way", old_file, 40, "File too large"},
        {"write fails at the last byte", old_file, 91, "File too large"},
    };
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old file is written before a limit applies, as the limit would cut this write short
        // too. It must also exist for the case that uses it as a folder.
        write_bytes(old_file, old_bytes);
        const auto save = [&] { write_system_file(c.path.string(), defaults()); };
        std::string message;
        if (c.size_limit >= 0) {
            // The limit object lives just for this block, so the checks that follow run without
            // it.
            const FileSizeLimit limit(static_cast<rlim_t>(c.size_limit));
            message = message_of<SystemFileError>(save);
        } else {
            message = message_of<SystemFileError>(save);
        }
        EXPECT_EQ(message, c.path.string() + ": cannot save: " + c.reason);
        EXPECT_EQ(read_bytes(old_file), old_bytes);
        // The list also shows that the "missing" folder was not created and that no temporary file
        // remains.
        EXPECT_EQ(entries(), (std::vector<std::string>{"folder", "orbit.ssf", "pipe"}));
        // A save that renamed a new file over the pipe would leave the list of names unchanged, so
        // the type is checked as well.
        EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    }
    // Once the limit is lifted the same save succeeds.
    write_system_file(old_file.string(), defaults());
    EXPECT_EQ(read_bytes(old_file), default_text);
}

} // namespace
} // namespace vx
