// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "tests/support/bits.h"
#include "tests/support/message_of.h"
#include "text/number_text.h"

namespace vx {
namespace {

// Checks the conversions between numbers and text by running tables of inputs against exact
// expected texts, bit patterns or exceptions. Doubles are written in a scientific and a general
// form and read back by a lenient reader. Integers are read either leniently, keeping what can be
// read, or strictly, refusing the whole text with an error that quotes it. Several tests feed one
// conversion's output into another to pin down what survives the trip and what is lost, such as
// the sign of zero. The tests share constants and one read-only table, so they can run in any
// order.
constexpr double inf = std::numeric_limits<double>::infinity();
// Tests that need a negative NaN write -qnan, which flips the sign bit; the scientific form shows
// that sign, the general form does not.
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double dbl_max = std::numeric_limits<double>::max();
// The smallest positive normal double, not the most negative value. The random round trip uses it
// as the border below which precision falls away.
constexpr double dbl_min = std::numeric_limits<double>::min();
constexpr double denorm_min = std::numeric_limits<double>::denorm_min();

// ---------------------------------------------------------------- format_number

TEST(NumberTextFormat, ScientificTable)
{
    struct Case {
        double value;
        const char* format;
        const char* text;
    };
    // Zero loses its sign in this form, while infinities and NaNs carry an explicit one. The
    // exponent has at least two digits and grows to three when needed. Rounding comes before the
    // exponent is settled: 0.000999996 rounds up to 1.0000e-03.
    const Case cases[] = {
        {2e30, "%.4e", "2.0000e+30"},
        {1.5e11, "%.4e", "1.5000e+11"},
        {30000, "%.4e", "3.0000e+04"},
        {0.0, "%.4e", "0.0000e+00"},
        {-0.0, "%.4e", "0.0000e+00"},
        {6.672e-11, "%.4e", "6.6720e-11"},
        {-45.5, "%.4e", "-4.5500e+01"},
        {6e24, "%.4e", "6.0000e+24"},
        {1.0, "%.4e", "1.0000e+00"},
        {0.5, "%.4e", "5.0000e-01"},
        {123456, "%.4e", "1.2346e+05"},
        {123454, "%.4e", "1.2345e+05"},
        {-123456, "%.4e", "-1.2346e+05"},
        {9.99996, "%.4e", "1.0000e+01"}, // the carry moves the exponent
        {9.99994, "%.4e", "9.9999e+00"},
        {0.000999996, "%.4e", "1.0000e-03"},
        {1.0 / 3.0, "%.4e", "3.3333e-01"},
        {1e100, "%.4e", "1.0000e+100"},
        {-1e-100, "%.4e", "-1.0000e-100"},
        {dbl_max, "%.4e", "1.7977e+308"},
        {dbl_min, "%.4e", "2.2251e-308"},
        {denorm_min, "%.4e", "4.9407e-324"},
        {inf, "%.4e", "+INF"},
        {-inf, "%.4e", "-INF"},
        {qnan, "%.4e", "+NAN"},
        {-qnan, "%.4e", "-NAN"},
        {4e11, "%.3e", "4.000e+11"},
        {1e-5, "%.3e", "1.000e-05"},
        {0.0, "%.3e", "0.000e+00"},
        {-0.0, "%.3e", "0.000e+00"},
        {-1e-5, "%.3e", "-1.000e-05"},
        {123456, "%.3e", "1.235e+05"},
        {inf, "%.3e", "+INF"},
        {-qnan, "%.3e", "-NAN"},
        {2e30, "%.0e", "2e+30"},
        {0.0, "%.0e", "0e+00"},
        {1.0 / 3.0, "%.10e", "3.3333333333e-01"},
        {0.0, "%.10e", "0.0000000000e+00"},
    };
    // A capacity of 100 is well above the longest text in the table, so only the formatting is
    // tested here; the limit has its own test.
    for (const Case& c : cases)
        EXPECT_EQ(format_number(c.value, c.format, 100), c.text) << c.format << " of " << c.value;
}

// Each pair brackets the limit: the text's length must be strictly less than the capacity, as in a
// character buffer that also holds a terminating NUL.
TEST(NumberTextFormat, TextMustBeShorterThanCapacity)
{
    // "2.0000e+30" has ten characters, so a capacity of 11 accepts it and 10 does not. The minus
    // sign and the third exponent digit below make twelve, which needs 13.
    EXPECT_EQ(format_number(2e30, "%.4e", 11), "2.0000e+30");
    EXPECT_THROW(format_number(2e30, "%.4e", 10), std::length_error);
    EXPECT_EQ(format_number(-1e100, "%.4e", 13), "-1.0000e+100");
    EXPECT_THROW(format_number(-1e100, "%.4e", 12), std::length_error);
    EXPECT_EQ(format_number(0.0, "%.4e", 11), "0.0000e+00");
    EXPECT_THROW(format_number(0.0, "%.4e", 10), std::length_error);
    EXPECT_EQ(format_number(inf, "%.4e", 5), "+INF");
    EXPECT_THROW(format_number(inf, "%.4e", 4), std::length_error);
    EXPECT_THROW(format_number(1.0, "%.4e", 0), std::length_error);
    // The capacity is signed and has to be compared as such: turned into an unsigned size, -1
    // would become a huge limit and the text would pass.
    EXPECT_THROW(format_number(1.0, "%.4e", -1), std::length_error);
    // A precision of a billion is still a well-formed format, so the complaint is about length and
    // not about the format. The eleven-digit precision in the next test is refused as a format
    // instead.
    EXPECT_THROW(format_number(1.0, "%.1000000000e", 100), std::length_error);
}

TEST(NumberTextFormat, UnsupportedFormatsAreRejected)
{
    // The accepted shape is a percent sign, a point, at least one digit and a lower-case e, with
    // nothing before, between or after. Width, sign, space and the other conversion letters are
    // each refused, and so is a precision too large for a 32-bit integer.
    for (const char* format : {"", "%", "%e", "%.e", "%.4", ".4e", "%4e", "%.4f", "%.4g", "%.4ex",
                               "x%.4e", "%.-4e", "%.+4e", "%. 4e", "%.4 e", "%.99999999999e"})
        EXPECT_THROW(format_number(1.0, format, 100), std::invalid_argument) << format;
}

// ---------------------------------------------------------------- float_to_text

struct GeneralCase {
    double value;
    // At most fifteen significant digits, with trailing zeros dropped. Magnitudes from 0.0001 up
    // to but not including 1e15 are written plainly, others with E and an unpadded exponent. The
    // form follows the rounded value: 999999999999999.5 carries to 1E15. Infinities and NaNs lose
    // their sign.
    const char* text;
};

// Texts with '.' as the separator.
const GeneralCase general_cases[] = {
    {8640, "8640"},
    {3640, "3640"},
    {0.5, "0.5"},
    {100, "100"},
    {123.456, "123.456"},
    {1.0 / 3.0, "0.333333333333333"},
    {2.0 / 3.0, "0.666666666666667"},
    {0.0001, "0.0001"},
    {0.0005, "0.0005"},
    {0.00001, "1E-5"},
    {1e15, "1E15"},
    {999999999999999, "999999999999999"},
    {2e14, "200000000000000"},
    {1e14, "100000000000000"},
    {2e30, "2E30"},
    {1.5e-7, "1.5E-7"},
    {-2.5, "-2.5"},
    {0.0, "0"},
    {-0.0, "0"},
    {1, "1"},
    {-1, "-1"},
    {0.1, "0.1"},
    {0.3, "0.3"},
    {0.1 + 0.2, "0.3"},
    {0.000123, "0.000123"},
    {0.00012345678901234567, "0.000123456789012346"},
    {1234567890.12345, "1234567890.12345"},
    {123456789012345678.0, "1.23456789012346E17"},
    {-1e-5, "-1E-5"},
    {1e100, "1E100"},
    {1e-100, "1E-100"},
    {6.672e-11, "6.672E-11"},
    {dbl_max, "1.79769313486232E308"},
    {dbl_min, "2.2250738585072E-308"}, // ...0720|1: the trailing zero goes
    {denorm_min, "4.94065645841247E-324"},
    {0.99999999999999994, "1"},
    // Carries through nines that move the text from one form to the other.
    {std::nextafter(0.0001, 0.0), "0.0001"},
    {std::nextafter(1e15, 0.0), "1E15"},
    {999999999999999.5, "1E15"},
    // Exact ties at the sixteenth digit round up, not to even.
    {1234567890123445.0, "1.23456789012345E15"},
    {1234567890123.125, "1234567890123.13"},
    {-1234567890123.125, "-1234567890123.13"},
    // A 4 at the sixteenth digit followed by a long run of nines rounds down:
    // only the exact expansion tells it from a tie.
    {1.941962232893925, "1.94196223289392"},   // ...392|49999990579...
    {0.1622030768680085, "0.162203076868008"}, // ...008|49999997353...
    {inf, "INF"},
    {-inf, "INF"},
    {qnan, "NAN"},
    {-qnan, "NAN"},
};

TEST(NumberTextGeneral, PointSeparator)
{
    for (const GeneralCase& c : general_cases)
        EXPECT_EQ(float_to_text(c.value, '.'), c.text) << c.value;
}

TEST(NumberTextGeneral, CommaSeparatorBecomesPoint)
{
    // The same table with its points serves here, since a comma passed as the separator must come
    // out as a point.
    for (const GeneralCase& c : general_cases)
        EXPECT_EQ(float_to_text(c.value, ','), c.text) << c.value;
}

TEST(NumberTextGeneral, OtherSeparatorStays)
{
    // The replacement applies to the comma alone; another character reaches the text unchanged,
    // also in front of an exponent.
    EXPECT_EQ(float_to_text(0.5, ';'), "0;5");
    EXPECT_EQ(float_to_text(-123.456, ';'), "-123;456");
    EXPECT_EQ(float_to_text(1.5e-7, ';'), "1;5E-7");
    // Without a fraction there is no separator to write, so neither this text nor the next
    // contains one.
    EXPECT_EQ(float_to_text(8640, ';'), "8640");
    EXPECT_EQ(float_to_text(2e30, ';'), "2E30");
}

TEST(NumberTextGeneral, ReadsBackFifteenDigitValues)
{
    // Random decimals of up to 15 significant digits over the whole range.
    std::mt19937_64 rng(20240611);
    // Fifteen nines is the upper limit because a double in the normal range preserves any decimal
    // of fifteen significant digits. Writing such a value with fifteen digits gives the same
    // decimal back, and reading that gives the same double.
    std::uniform_int_distribution<std::int64_t> mantissa(1, 999999999999999);
    // The largest product is just under 1e305, so no value overflows. The low end reaches into the
    // subnormals on purpose, and those are skipped below.
    std::uniform_int_distribution<int> exponent(-320, 290);
    for (int k = 0; k < 20000; ++k) {
        const std::string decimal =
            std::to_string(mantissa(rng)) + "e" + std::to_string(exponent(rng));
        // When from_chars reports a result out of range it leaves x untouched, so starting from 0
        // makes such a case fall under the skip below.
        double x = 0;
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), x);
        if (x < dbl_min)
            continue; // subnormals keep fewer than 15 digits
        const std::string text = float_to_text(x);
        // The bits are compared, so an error of one unit in the last place fails. The one-argument
        // call must also write a separator that text_to_float understands.
        ASSERT_EQ(bits(text_to_float(text)), bits(x)) << decimal << " -> " << text;
        ASSERT_EQ(bits(text_to_float(float_to_text(-x))), bits(-x)) << decimal;
    }
}

// ---------------------------------------------------------------- comma_to_point, int_to_text

TEST(NumberTextComma, FirstCommaOnly)
{
    EXPECT_EQ(comma_to_point("1,5,5"), "1.5,5");
    EXPECT_EQ(comma_to_point("abc"), "abc");
    EXPECT_EQ(comma_to_point(""), "");
    EXPECT_EQ(comma_to_point(","), ".");
    EXPECT_EQ(comma_to_point(",,"), ".,");
    // The function looks for a comma, not for a missing point, so this text ends up with two
    // points. text_to_float would then stop at the second and give 1.5.
    EXPECT_EQ(comma_to_point("1.5,5"), "1.5.5");
    EXPECT_EQ(comma_to_point("0,5"), "0.5");
}

TEST(NumberTextInt, Decimal)
{
    EXPECT_EQ(int_to_text(0), "0");
    EXPECT_EQ(int_to_text(7), "7");
    EXPECT_EQ(int_to_text(-45), "-45");
    EXPECT_EQ(int_to_text(2147483647), "2147483647");
    // The lowest value has no positive counterpart in 32 bits, so code that negates first and then
    // writes digits would overflow here.
    EXPECT_EQ(int_to_text(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

// ---------------------------------------------------------------- text_to_float

TEST(NumberTextReadFloat, Table)
{
    struct Case {
        std::string text;
        double value;
    };
    // The reader keeps the longest beginning that forms a number and ignores the rest; with
    // nothing to read the result is 0 and no error. An exponent without digits is dropped, so
    // "1e+" gives 1. Infinity needs both an explicit sign and capitals, which is why "INF" gives 0
    // and "+INFINITY" is infinite.
    const Case cases[] = {
        {"", 0.0},
        {"   ", 0.0},
        {"0", 0.0},
        {"12", 12.0},
        {"+12", 12.0},
        {"-45.5", -45.5},
        {"6.672e-11", 6.672e-11},
        {"2.0000e+30", 2e30},
        {"1.5000e+11", 1.5e11},
        {".5", 0.5},
        {"5.", 5.0},
        {"-.5e1", -5.0},
        {".", 0.0},
        {"-.", 0.0},
        {"-", 0.0},
        {"+", 0.0},
        {"e5", 0.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"1E-", 1.0},
        {"1E3", 1000.0},
        {"1e+3", 1000.0},
        {"1e-3x", 0.001},
        {"1.5.5", 1.5},
        {"12abc", 12.0},
        {"1,5", 1.0},
        {"0,5", 0.0},
        {"1,5e11", 1.0},
        {"0x1A", 0.0},
        {" \t\n\v\f\r12", 12.0},
        {"\xA0"
         "12",
         0.0}, // a byte of 128 or above ends the skipping
        {"  \x85 12", 0.0},
        {"+ 5", 0.0},
        {"--5", 0.0},
        {"inf", 0.0},
        {"INF", 0.0},
        {"+inf", 0.0},
        {"+Infinity", 0.0},
        {"NAN", 0.0},
        {"nan", 0.0},
        {"-nan", 0.0},
        {"+INF", inf},
        {"-INF", -inf},
        {"+INFINITY", inf},
        {" -INF", -inf},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1.7977e+308", inf}, // what "%.4e" shows for the largest double
        {"1.7976931348623157e308", dbl_max},
        {"1.7976931348623158e308", dbl_max},
        {"1.7976931348623159e308", inf},
        {"1e99999999999999999999", inf},
        {"0.001e311", 1e308},
        {"1e-400", 0.0},
        {"1e-99999999999999999999", 0.0},
        {"0e99999999999", 0.0},
        {"4.9406564584124654e-324", denorm_min},
        {"2.4703282292062328e-324", denorm_min}, // just above half the smallest
        {"2.4703282292062327e-324", 0.0},        // just below it
        {"1000e-326", 1e-323},
        {"2.2250738585072014e-308", dbl_min},
        {"000000000000000000000000001.5", 1.5},
        {"0.000000000000000000000000000001", 1e-30},
        {"1234567890123456789", 1234567890123456789.0},
        // Only 19 significant digits count; the rest still place the point.
        {"12345678901234567890123", 1.2345678901234567890e22},
        {"1234567890123456789.987", 1234567890123456789.0},
        {"0.00012345678901234567899999", 0.0001234567890123456789},
        // 2^53 + 1 lies halfway between two doubles: a digit beyond the
        // nineteenth would tip it upwards, but it is dropped.
        {"9007199254740993", 9007199254740992.0},
        {"9007199254740993.0001", 9007199254740992.0},
        {"9007199254740993.001", 9007199254740994.0},
        {"0.1", 0.1},
        {"0.3", 0.3},
    };
    // Comparing bits also checks the sign of zero: a lone "-" or "-." holds no digit and must give
    // +0, which == could not tell from -0.
    for (const Case& c : cases)
        EXPECT_EQ(bits(text_to_float(c.text)), bits(c.value))
            << '"' << c.text << "\" gives " << text_to_float(c.text);
}

// The written exponent and the mantissa's own power of ten add up right
// however long the text: the exponent is not cut short before the count of
// digits is added.
TEST(NumberTextReadFloat, LongMantissaWithMatchingExponentIsOne)
{
    // The sizes lie on both sides of 100,000 and well beyond, to catch a cap on the exponent near
    // that value.
    for (std::size_t zeros : {std::size_t{99'999}, std::size_t{100'001}, std::size_t{250'000}}) {
        SCOPED_TRACE(zeros);
        const std::string digits = "1" + std::string(zeros, '0');
        // A 1 followed by n zeros is 10^n, which the exponent -n brings back to 1.
        EXPECT_EQ(text_to_float(digits + "e-" + std::to_string(zeros)), 1.0);
        // Here the 1 stands n + 1 places after the point, so the exponent has to be n + 1 to give
        // 1.
        EXPECT_EQ(text_to_float("0." + std::string(zeros, '0') + "1e" + std::to_string(zeros + 1)),
                  1.0);
        EXPECT_EQ(text_to_float(digits + "e-" + std::to_string(zeros + 1)), 0.1);
    }
    // An exponent this long fits no built-in integer, so it has to saturate; wrapping round could
    // turn it into a small or negative one.
    EXPECT_EQ(text_to_float("1e99999999999999999999999999"), inf);
    EXPECT_EQ(text_to_float("1e-99999999999999999999999999"), 0.0);
}

TEST(NumberTextReadFloat, SignedZeros)
{
    struct Case {
        const char* text;
        bool negative;
    };
    const Case cases[] = {
        {"0", false},  {"-0", true},      {"+0", false},     {"-0.000", true}, {"-0e5", true},
        {"-.0", true}, {"-1e-400", true}, {"1e-400", false}, {"-", false},
    };
    for (const Case& c : cases) {
        const double v = text_to_float(c.text);
        EXPECT_EQ(v, 0.0) << c.text;
        // -0.0 equals 0.0, so the comparison above passes for either sign and only signbit
        // separates them. "-1e-400" underflows but keeps its minus, while "-" alone has no digit
        // to attach it to.
        EXPECT_EQ(std::signbit(v), c.negative) << c.text;
    }
}

TEST(NumberTextReadFloat, NotANumber)
{
    // A NaN is unequal even to itself, so EXPECT_EQ cannot be used; the class and the sign are
    // checked separately.
    EXPECT_TRUE(std::isnan(text_to_float("+NAN")));
    EXPECT_FALSE(std::signbit(text_to_float("+NAN")));
    EXPECT_TRUE(std::isnan(text_to_float("-NAN")));
    EXPECT_TRUE(std::signbit(text_to_float("-NAN")));
    EXPECT_TRUE(std::isnan(text_to_float("+NANxyz")));
}

TEST(NumberTextReadFloat, TextsOfTheOtherConversions)
{
    EXPECT_EQ(text_to_float(format_number(text_to_float("1e400"), "%.4e", 100)), inf);
    // The general form writes "INF" without a sign, and the reader takes infinity only with one,
    // so an infinite value comes back as 0. The scientific form above writes "+INF" and survives.
    EXPECT_EQ(text_to_float(float_to_text(inf)), 0.0);
    EXPECT_TRUE(std::isnan(text_to_float(format_number(-qnan, "%.4e", 100))));

    const double negative_zero = text_to_float("-0");
    EXPECT_EQ(format_number(negative_zero, "%.4e", 100), "0.0000e+00");
    EXPECT_EQ(float_to_text(negative_zero), "0");

    // "%.4e" keeps five significant digits.
    struct Case {
        double value;
        // The value after a trip through the five-digit text: 1/3 is written as 3.3333e-01 and
        // comes back as 0.33333, not as 1/3.
        double shown;
    };
    const Case cases[] = {
        {6.672e-11, 6.672e-11},
        {1.0 / 3.0, 0.33333},
        {2e30, 2e30},
        {-45.5, -45.5},
        {123456789, 1.2346e8},
        {-0.000987654321, -9.8765e-4},
        {3.14159265358979, 3.1416},
        {9.99996e200, 1e201},
        {denorm_min, 4.9407e-324},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bits(text_to_float(format_number(c.value, "%.4e", 100))), bits(c.shown))
            << c.value;
}

// ---------------------------------------------------------------- text_to_int

TEST(NumberTextReadInt, Table)
{
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // Digits are read up to the first other character, and the result wraps modulo 2^32:
    // 99999999999 less 23 times 4294967296 leaves 1215752191. Text without a leading number gives
    // 0.
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"7", 7},
        {"+7", 7},
        {"-45", -45},
        {" 30\xB0", 30}, // the degree sign of the Polish code page
        {"4.5", 4},
        {"1e3", 1},
        {"+-5", 0},
        {"-", 0},
        {"abc", 0},
        {" \t\n\v\f\r12", 12},
        {"\xA0"
         "12",
         0},
        {"0x1A", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::numeric_limits<std::int32_t>::min()},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"4294967296", 0},
        {"4294967297", 1},
        {"-4294967295", 1},
        {"99999999999", 1215752191},
        {"007", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_to_int(c.text), c.value) << '"' << c.text << '"';
}

// ---------------------------------------------------------------- text_to_count

TEST(NumberTextCount, Valid)
{
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // Leading spaces are allowed, then a signed decimal or an unsigned hexadecimal number after $,
    // x or 0x. Hexadecimal digits fill the 32 bits as they stand, so $FFFFFFFF is -1.
    const Case cases[] = {
        {"0", 0},
        {"7", 7},
        {" 7", 7},
        {"   +7", 7},
        {"-7", -7},
        {"+0", 0},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483647", -2147483647},
        {"00000000000002147483647", 2147483647},
        {"$1A", 26},
        {"x1A", 26},
        {"X1a", 26},
        {"0x1A", 26},
        {"0X1a", 26},
        {"  $1a", 26},
        {"$0", 0},
        {"0x0", 0},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", std::numeric_limits<std::int32_t>::min()},
        {"$FFFFFFFF", -1},
        {"$ffffffff", -1},
        {"$00000000001", 1}, // leading zeros are not significant
        {"0x000000000FFFFFFFF", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_to_count(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberTextCount, ErrorsQuoteTheWholeText)
{
    // Unlike text_to_int, this reader refuses a leading tab, trailing spaces and values out of
    // range. The decimal -2147483648 is refused too, although $80000000 yields that number. Nine
    // significant hexadecimal digits are one too many, and a sign may not precede a hexadecimal
    // prefix.
    for (const char* text : {"",
                             " ",
                             "   ",
                             "\t7",
                             "\n7",
                             "7 ",
                             " 7 ",
                             "7.0",
                             "1e3",
                             "1,5",
                             "abc",
                             "+",
                             "-",
                             "--5",
                             "+-5",
                             "- 5",
                             "2147483648",
                             "-2147483648",
                             "99999999999999999999",
                             "-$1A",
                             "+$1A",
                             "+0x1A",
                             "-x1A",
                             "$",
                             "x",
                             "X",
                             "0x",
                             "0X",
                             "$1G",
                             "0x1g",
                             "$ 1",
                             "0x 1",
                             "$1A ",
                             "$100000000",
                             "0x123456789",
                             "00x1A",
                             "0xx1",
                             "$$1",
                             "\xA0"
                             "7"}) {
        try {
            text_to_count(text);
            // Reached only if nothing was thrown. It records the failure without leaving the loop,
            // so the remaining texts are still tried.
            ADD_FAILURE() << '"' << text << "\" was accepted";
        } catch (const ConversionError& e) {
            // The quoted text must be the input with its spaces and control characters, not a
            // trimmed copy.
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

// A NUL byte would end the message where it stands; it is shown as \x00
// and the rest of the text follows.
TEST(NumberTextCount, NulByteInTheTextIsShownInTheMessage)
{
    // The length is given because construction from a plain C string would stop at the NUL. The
    // literal is split because "\034" in one piece would be read as a single octal escape.
    const std::string text(
        "12\0"
        "34",
        5);
    // In the expected message \x00 stands for the one NUL byte, and the 34 after it is the rest of
    // the input.
    EXPECT_EQ(message_of<ConversionError>([&] { text_to_count(text); }),
              "'12\\x0034' is not a valid integer value");
    EXPECT_EQ(message_of<ConversionError>([&] { text_to_count(std::string(1, '\0')); }),
              "'\\x00' is not a valid integer value");
}

} // namespace
} // namespace vx
