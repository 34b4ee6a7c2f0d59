// SPDX-License-Identifier: MIT
// The values the command line takes, in process: units on --set values
// against an independent exact computation, a unit of the wrong quantity,
// frame=com with exact expectations, --vary's log-spaced and listed values,
// and the "did you mean" of mistyped names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/overrides.h"
#include "cli/sweep_grid.h"
#include "cli/usage.h"
#include "io/system_file.h"
#include "sim/sample_systems.h"
#include "tests/support/message_of.h"
#include "text/units.h"

namespace {

using vx::message_of;
using namespace vx;
using namespace vx::cli;

// Decimal digits times a small number, as text (schoolbook).
std::string times(const std::string& digits, std::uint64_t m)
{
    // Digits are produced from the last to the first and reversed at the end. For "15" times 60: 5
    // * 60 = 300 gives 0 and carries 30, 1 * 60 + 30 = 90 gives 0 and carries 9, and the carry
    // gives 9, so "009" turns into "900". The input must be bare digits, without sign or point.
    std::string out;
    unsigned __int128 carry = 0;
    for (std::size_t i = digits.size(); i-- > 0;) {
        // The carry stays below m, so t is below 10 * m and fits easily in 128 bits.
        const unsigned __int128 t = static_cast<unsigned __int128>(digits[i] - '0') * m + carry;
        out.push_back(static_cast<char>('0' + static_cast<int>(t % 10)));
        carry = t / 10;
    }
    for (; carry != 0; carry /= 10)
        out.push_back(static_cast<char>('0' + static_cast<int>(carry % 10)));
    std::reverse(out.begin(), out.end());
    return out;
}

// The reference: "mantissa e exponent" times the unit's factor, the product
// of the digits exact, the quotient by the denominator to 80 digits, then
// strtod, which rounds a decimal correctly.
double reference(const std::string& mantissa, int exponent, const Unit& u)
{
    const std::string n = times(mantissa, u.numerator);
    std::string q;
    // Long division, digit by digit. The remainder is below the denominator after each round, so r
    // * 10 plus a digit yields one quotient digit from 0 to 9.
    unsigned __int128 r = 0;
    int point = 0; // digits of the quotient after the end of n
    // The 80 digits include leading zeros, and n must be shorter than that or its tail would go
    // unread. The longest mantissa here has 32 digits and a 64-bit factor adds at most 20.
    for (std::size_t i = 0; q.size() < 80; ++i) {
        r = r * 10 + (i < n.size() ? n[i] - '0' : 0);
        // Past the end of n zeros are brought down, and each one moves the decimal point. 1 / 8
        // gives the digits 0125 with point 3, read as 0125e-3, which is 0.125.
        if (i >= n.size())
            ++point;
        q.push_back(static_cast<char>('0' + static_cast<int>(r / u.denominator)));
        r %= u.denominator;
        // A zero remainder ends the division only once n is used up; earlier, as in 900 / 9 after
        // the first digit, the digits still to come count for the place value.
        if (i >= n.size() && r == 0)
            break;
    }
    const std::string text = q + "e" + std::to_string(exponent + u.power - point);
    return std::strtod(text.c_str(), nullptr);
}

double set_dt(const std::string& value)
{
    // A fresh state for each value, so one result cannot carry over into the next. A refused value
    // leaves as the OverrideError of apply_overrides.
    SystemState s;
    set_defaults(s);
    apply_overrides(s, {"dt=" + value});
    return s.dt;
}

TEST(Units, EachUnitIsTheExactProductRoundedOnce)
{
    // Mantissa digits and a power of ten: the value typed is digits e power
    // (written both as is and with a point), for every unit of the table.
    const struct {
        const char* digits;
        int power;
    } numbers[] = {{"1", 0},
                   {"15", -1},
                   {"1", -1},
                   {"3", -1},
                   {"123456789", -4},
                   {"7", 20},
                   {"299792458", 0},
                   {"9007199254740993", 0},
                   {"1", -320},
                   {"25", -340},
                   {"4", 290},
                   {"1", 305},
                   {"31415926535897932384626433832795", -31}};
    // Several numbers go wrong if they are turned into a double before scaling. 9007199254740993
    // is 2^53 + 1, which no double holds, and 25e-340 alone underflows to zero, yet times a solar
    // mass it is about 5e-309. At the other end 1e305 hours overflows, and both sides must give
    // infinity.
    for (const Unit& u : units())
        for (const auto& n : numbers) {
            const std::string text = std::string(n.digits) + "e" + std::to_string(n.power);
            const double expected = reference(n.digits, n.power, u);
            EXPECT_EQ(scaled_decimal(text, u), expected) << text << u.symbol;
            // The sign must not affect the rounding. signbit is needed besides the comparison
            // because -0 equals 0, and 25e-340 seconds underflows to zero.
            const std::optional<double> negative = scaled_decimal("-" + text, u);
            ASSERT_TRUE(negative);
            EXPECT_EQ(*negative, -expected);
            EXPECT_TRUE(std::signbit(*negative)) << text << u.symbol;
        }
}

TEST(Units, SetTakesAUnitOfTheKeysQuantity)
{
    SystemState s;
    set_defaults(s);
    // Each kind of key gets a unit of its own quantity, with and without a space before it; steps
    // stays a plain number.
    apply_overrides(
        s, {"dt=1d", "xs=2au", "ys=3 km", "body1.mass=1Msun", "body2.mass=2Mearth",
            "body1.pos0.y=1.5au", "body2.vel0.x=30km/s", "body2.vel0.y=-4m/s", "steps=10"});
    EXPECT_EQ(s.dt, 86400);
    // The metres are whole numbers that a double holds exactly, so plain equality is right here.
    EXPECT_EQ(s.xs, 2 * 149597870700.0);
    EXPECT_EQ(s.ys, 3000);
    EXPECT_EQ(s.bodies[0].pos0.y, 1.5 * 149597870700.0);
    EXPECT_EQ(s.bodies[1].vel0.x, 30000);
    EXPECT_EQ(s.bodies[1].vel0.y, -4);
    // The kg values the documentation gives, to their digits.
    EXPECT_NEAR(s.bodies[0].mass, 1.98840987e30, 1e22);
    // Halved because two Earth masses were set. The tolerance is one unit of the last digit given.
    EXPECT_NEAR(s.bodies[1].mass / 2, 5.97216787e24, 1e16);
    // No key above is set in Mjup, so here the reference itself is held against the known value.
    EXPECT_NEAR(reference("1", 0, *find_unit("Mjup")), 1.89812460e27, 1e19);
    EXPECT_EQ(set_dt("1yr"), 365.25 * 86400);
    EXPECT_EQ(set_dt("1.5 h"), 5400);
    EXPECT_EQ(set_dt("2min"), 120);
    // A value in an SI unit reads as the plain number does, to the last bit
    // and beyond the doubles.
    for (const char* number : {"0.1", "1e-320", "1e400", "-0", "+INF", "123.456e-7", "5."})
        EXPECT_EQ(std::to_string(set_dt(std::string(number) + "s")),
                  std::to_string(*read_real_text(number)))
            << number;
    // NaN is unequal even to itself, hence isnan. An overflow to infinity is accepted by --set,
    // whereas --vary refuses values that are not finite.
    EXPECT_TRUE(std::isnan(set_dt("-NAN d")));
    EXPECT_EQ(set_dt("1e400d"), INFINITY);
}

TEST(Units, AUnitOfAnotherQuantityOrAnUnknownOneIsAUsageError)
{
    // Two kinds of refusal. A known unit of the wrong quantity is named along with what the key
    // takes; an unknown suffix makes the whole value an unreadable number. Units are
    // case-sensitive (1D), need a number before them (d), and must match the whole suffix: 1xs is
    // not 1x in seconds.
    const struct {
        const char* set;
        const char* message;
    } cases[] = {
        {"dt=1au", "--set dt=1au: au is a length, and dt takes a time (s, min, h, d, yr)"},
        {"body1.pos0.x=1d",
         "--set body1.pos0.x=1d: d is a time, and body1.pos0.x takes a length (m, km, au)"},
        {"body1.vel0.z=1km",
         "--set body1.vel0.z=1km: km is a length, and body1.vel0.z takes a "
         "speed (m/s, km/s)"},
        {"body2.mass=1au",
         "--set body2.mass=1au: au is a length, and body2.mass takes a mass "
         "(kg, Mearth, Mjup, Msun)"},
        {"steps=1yr", "--set steps=1yr: steps takes no unit, and yr is a time"},
        {"ox=90d", "--set ox=90d: ox takes no unit"},
        {"dt=1 day", "--set dt=1 day: expected a real such as 8640, 1.5e+11 or -0.25"},
        {"dt=1D", "--set dt=1D: expected a real such as 8640, 1.5e+11 or -0.25"},
        {"dt=d", "--set dt=d: expected a real such as 8640, 1.5e+11 or -0.25"},
        {"dt=1xs", "--set dt=1xs: expected a real such as 8640, 1.5e+11 or -0.25"},
        {"dt=1e5e", "--set dt=1e5e: expected a real such as 8640, 1.5e+11 or -0.25"},
    };
    for (const auto& c : cases) {
        SystemState s;
        set_defaults(s);
        EXPECT_EQ(message_of<OverrideError>([&] { apply_overrides(s, {c.set}); }), c.message);
    }
}

// Bodies along x, velocities (0, x, -1), y 0, 2, 4, ...
SystemState line_of_bodies(std::vector<double> x, std::vector<double> m)
{
    SystemState s;
    set_defaults(s);
    // The count and the array are replaced together, since the defaults hold two bodies. m needs
    // at least as many entries as x.
    s.body_count = static_cast<std::int32_t>(x.size());
    s.bodies = alloc_bodies(s.body_count);
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        s.bodies[i].mass = m[i];
        // A mass of zero makes the body inactive, which is how a test gets one that is left out of
        // the means.
        s.bodies[i].active = m[i] != 0;
        s.bodies[i].pos0 = {x[i], 2.0 * i, 0};
        s.bodies[i].vel0 = {0, x[i], -1};
    }
    return s;
}

TEST(FrameCom, MeansOfTheActiveBodiesInExtendedPrecisionAreSubtracted)
{
    // Masses 1 and 3 at x 0 and 4: mean 3 (the massless body does not count
    // but moves along); y 0 and 2: mean 1.5.
    SystemState s = line_of_bodies({0, 4, 10}, {1, 3, 0});
    apply_overrides(s, {"frame=com"});
    EXPECT_EQ(s.bodies[0].pos0, (Vec3{-3, -1.5, 0}));
    EXPECT_EQ(s.bodies[1].pos0, (Vec3{1, 0.5, 0}));
    EXPECT_EQ(s.bodies[2].pos0, (Vec3{7, 2.5, 0}));
    // vel0.y was set to the starting x, so its mean is 3 as well: 0 - 3 and 10 - 3. The z of -1 is
    // common to the bodies and cancels to 0.
    EXPECT_EQ(s.bodies[0].vel0, (Vec3{0, -3, 0}));
    EXPECT_EQ(s.bodies[2].vel0, (Vec3{0, 7, 0}));

    // 1e16 + 1 - 1e16 is 1 in extended precision (0 in double): the mean is
    // 1/3 rounded once, each difference rounded to double.
    SystemState t = line_of_bodies({1e16, 1, -1e16}, {1, 1, 1});
    apply_overrides(t, {"frame=com"});
    const double third = 1.0 / 3.0;
    EXPECT_EQ(t.bodies[0].pos0.x, 1e16 - third);
    // The body that tells the precisions apart. Summed in double the mean would be 0 and this one
    // would stay at 1; the outer two look the same either way, because doubles near 1e16 are 2
    // apart.
    EXPECT_EQ(t.bodies[1].pos0.x, 1 - third);
    EXPECT_EQ(t.bodies[2].pos0.x, -1e16 - third);
    EXPECT_EQ(t.bodies[1].pos0.y, 0); // mean of 0, 2, 4
}

TEST(FrameCom, ComesAfterEveryOtherSetWhereverItIsGiven)
{
    SystemState a = line_of_bodies({0, 4}, {1, 3});
    SystemState b = copy_state(a);
    // With the other settings in place the masses are 3 and 3 at x 0 and 8, so the mean is 4 and
    // body 1 lands at -4. Taking the frame first would use masses 1 and 3 at 0 and 4, mean 3, and
    // give -3.
    apply_overrides(a, {"frame=com", "body2.pos0.x=8", "body1.mass=3"});
    apply_overrides(b, {"body2.pos0.x=8", "body1.mass=3", "frame=com"});
    EXPECT_EQ(a.bodies[0].pos0, (Vec3{-4, -1, 0}));
    EXPECT_EQ(a.bodies[1].pos0, b.bodies[1].pos0);
    EXPECT_EQ(a.bodies[0].pos0, b.bodies[0].pos0);

    // A mass of -3 against body 2's 3 makes the sum zero although neither mass is, and the mean
    // would divide by it.
    const struct {
        std::vector<std::string> sets;
        const char* message;
    } errors[] = {
        {{"body1.mass=-3", "frame=com"},
         "--set frame=com: the active bodies' masses sum to 0; the system has no centre of mass"},
        {{"frame=lab"}, "--set frame=lab: the one frame is com (the centre of mass)"},
    };
    for (const auto& e : errors) {
        SystemState s = line_of_bodies({0, 4}, {1, 3});
        EXPECT_EQ(message_of<OverrideError>([&] { apply_overrides(s, e.sets); }), e.message);
    }
}

TEST(VaryForms, LogSpacedAndListedValuesWithUnits)
{
    // Values are compared as text, so a log step must give "10" without a trail of rounding
    // digits. Units are converted on the way (1d becomes 86400), a count of 1 yields FROM alone,
    // an integer key rounds (1.6 becomes 2), and log spacing also runs between two negative ends.
    const struct {
        const char* text;
        std::vector<std::string> values;
    } cases[] = {
        {"dt=1:100:3:log", {"1", "10", "100"}},
        {"dt=1:1000:4:log", {"1", "10", "100", "1000"}},
        {"dt=1e-3:1e3:7:log", {"0.001", "0.01", "0.1", "1", "10", "100", "1000"}},
        {"body1.mass=-1:-100:3:log", {"-1", "-10", "-100"}},
        {"dt=7:9:1:log", {"7"}},
        {"dt=1d:3d:3", {"86400", "172800", "259200"}},
        {"dt=1,2.5,1h,0.1", {"1", "2.5", "3600", "0.1"}},
        {"body2.vel0.y=1km/s,2km/s", {"1000", "2000"}},
        {"ox=10,-20,1.6", {"10", "-20", "2"}},
        {"dt=5", {"5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_vary(c.text).values, c.values) << c.text;

    // Log spacing needs a ratio TO / FROM above zero, which rules out a zero end and mixed signs.
    // An empty list item is an error of form, while x and +INF fail as values.
    const struct {
        const char* text;
        const char* message;
    } errors[] = {
        {"dt=0:10:3:log", "--vary dt=0:10:3:log: log spacing needs FROM and TO of one sign"},
        {"dt=-1:10:3:log", "--vary dt=-1:10:3:log: log spacing needs FROM and TO of one sign"},
        {"dt=1:10:3:lin", "--vary dt=1:10:3:lin: expected KEY=FROM:TO:COUNT"},
        {"dt=1,,2", "--vary dt=1,,2: expected KEY=FROM:TO:COUNT"},
        {"dt=1,", "--vary dt=1,: expected KEY=FROM:TO:COUNT"},
        {"dt=1,x", "--vary dt=1,x: the values must be reals"},
        {"dt=1,+INF", "--vary dt=1,+INF: the values must be finite"},
        {"dt=1au:2au:2", "--vary dt=1au:2au:2: au is a length, and dt takes a time"},
        {"steps=1d,2", "--vary steps=1d,2: steps takes no unit"},
        {"frame=1:2:2", "--vary frame=1:2:2: frame is not varied; give --set frame=com"},
    };
    for (const auto& e : errors) {
        const std::string m = message_of<OverrideError>([&] { parse_vary(e.text); });
        // Only the beginning is compared, so an expected text may stop before the rest of the
        // message, such as a list of accepted units.
        EXPECT_EQ(m.substr(0, std::string(e.message).size()), e.message) << e.text;
    }
}

TEST(Suggestions, TheNearestNameWithinAnEditOrTwo)
{
    // Swapping two neighbours counts as one edit, so rnu is 1 from run and badc is 2 from abcd. A
    // swapped pair is not edited again: ca to abc costs 3, not the 2 of swapping and then
    // inserting between.
    const struct {
        const char* a;
        const char* b;
        std::size_t distance;
    } distances[] = {{"", "", 0},           {"run", "run", 0},  {"rnu", "run", 1},
                     {"--pgn", "--png", 1}, {"", "abc", 3},     {"kitten", "sitting", 3},
                     {"ca", "abc", 3},      {"abcd", "badc", 2}};
    for (const auto& d : distances) {
        EXPECT_EQ(edit_distance(d.a, d.b), d.distance) << d.a << " " << d.b;
        // The distance must not depend on which word is the typed one.
        EXPECT_EQ(edit_distance(d.b, d.a), d.distance) << d.b << " " << d.a;
    }
    const std::vector<std::string> commands{"run", "sweep", "show", "new", "bench"};
    const std::vector<std::string> options{"--png", "--svg", "--colors", "--log", "--state"};
    // Both --colour and n are two edits from their nearest name, but only the longer word gets a
    // suggestion, so the limit also depends on the word's length.
    const struct {
        const char* word;
        const std::vector<std::string>& names;
        const char* suggestion;
    } cases[] = {
        {"rnu", commands, " (did you mean \"run\"?)"},
        {"swep", commands, " (did you mean \"sweep\"?)"},
        {"shwo", commands, " (did you mean \"show\"?)"},
        {"xyz", commands, ""},
        {"run", commands, ""}, // a name itself is no mistake to correct
        {"--pgn", options, " (did you mean \"--png\"?)"},
        {"--colour", options, " (did you mean \"--colors\"?)"},
        {"--lgo", options, " (did you mean \"--log\"?)"},
        {"--verbose", options, ""},
        {"n", commands, ""}, // one letter: any name is as near
    };
    for (const auto& c : cases)
        EXPECT_EQ(did_you_mean(c.word, c.names), c.suggestion) << c.word;

    SystemState s;
    set_defaults(s);
    // The same help through apply_overrides. The suggested key keeps the body number typed, even
    // 12 in a system of two bodies, and frame is offered although it is not a field of the state.
    const struct {
        const char* set;
        const char* suggestion;
    } keys[] = {{"body2.mas=1", "(did you mean \"body2.mass\"?)"},
                {"body12.pos0x=1", "(did you mean \"body12.pos0.x\"?)"},
                {"stesp=1", "(did you mean \"steps\"?)"},
                {"fram=com", "(did you mean \"frame\"?)"}};
    for (const auto& k : keys)
        EXPECT_NE(
            message_of<OverrideError>([&] { apply_overrides(s, {k.set}); }).find(k.suggestion),
            std::string::npos)
            << k.set;
}

} // namespace
