// SPDX-License-Identifier: MIT
// The energy and momentum report of `vexorbia-cli run --energy` on the
// built-in system, checked against values worked out here in long double:
// the start from the system's known bodies, the end from the final state
// that --state prints. Also the exact text of each line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string run_cli(const std::string& args)
{
    const std::string command = std::string(VEXORBIA_CLI) + " " + args;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return out;
}

struct Body {
    long double m, x, y, z, vx, vy, vz;
};

constexpr long double G = 6.672e-11L;

struct Totals {
    long double energy = 0, px = 0, py = 0, pz = 0, scale = 0;
};

Totals totals(const std::vector<Body>& bodies)
{
    Totals t;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const Body& a = bodies[i];
        const long double v2 = a.vx * a.vx + a.vy * a.vy + a.vz * a.vz;
        t.energy += a.m * v2 / 2;
        t.px += a.m * a.vx;
        t.py += a.m * a.vy;
        t.pz += a.m * a.vz;
        t.scale += std::fabs(a.m) * std::sqrt(v2);
        for (std::size_t j = i + 1; j < bodies.size(); ++j) {
            const Body& b = bodies[j];
            const long double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            t.energy -= G * a.m * b.m / std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    }
    return t;
}

// The value of a printed number, checked to be printed as `format` prints it.
double printed(const std::string& text, const char* format)
{
    const double v = std::strtod(text.c_str(), nullptr);
    char again[64];
    std::snprintf(again, sizeof again, format, v);
    EXPECT_EQ(text, again) << "not as " << format << " prints it";
    return v;
}

TEST(EnergyReport, BuiltInSystemMatchesLongDoubleValues)
{
    std::istringstream out(run_cli("run --state --energy"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 12u);

    // The final state, exact: %.17g gives back each double.
    const double masses[2] = {2e30, 6e24};
    std::vector<Body> end;
    for (int i = 0; i < 2; ++i) {
        std::istringstream row(lines[static_cast<std::size_t>(i)]);
        std::string word;
        int index = -1, active = -1;
        double x, y, z, vx, vy, vz;
        row >> word >> index >> active >> x >> y >> z >> vx >> vy >> vz;
        ASSERT_EQ(word, "body");
        ASSERT_EQ(index, i + 1); // numbered from 1
        ASSERT_EQ(active, 1);
        end.push_back({masses[i], x, y, z, vx, vy, vz});
    }
    const std::vector<Body> start = {{2e30L, 0, 0, 0, 0, 0, 0},
                                     {6e24L, 1.5e11L, 0, 0, 0, 30000, 0}};
    const Totals a = totals(start);
    const Totals b = totals(end);
    // By hand: 6e24 x 30000^2 / 2 - G x 2e30 x 6e24 / 1.5e11.
    EXPECT_NEAR(static_cast<double>(a.energy), -2.6376e33, 1e18);

    const std::string real = "(-?[0-9.e+-]+)";
    const std::regex energy_line("energy (start|end) " + real + " J");
    const std::regex drift_line("(energy|momentum) drift " + real);
    const std::regex momentum_line("momentum (start|end) " + real + " " + real + " " + real +
                                   " kg m/s");
    std::smatch m;

    // Sums of a few double terms: within 1e-14 of the energy's size and of
    // the momentum scale (sum of |m v|).
    const long double e_tol = 1e-14L * std::fabs(a.energy);
    const long double p_tol = 1e-14L * a.scale;
    ASSERT_TRUE(std::regex_match(lines[2], m, energy_line)) << lines[2];
    EXPECT_NEAR(printed(m[2], "%.17g"), static_cast<double>(a.energy), e_tol);
    ASSERT_TRUE(std::regex_match(lines[3], m, energy_line)) << lines[3];
    EXPECT_NEAR(printed(m[2], "%.17g"), static_cast<double>(b.energy), e_tol);

    // The drifts are printed with four digits: within half a unit of the last.
    const auto near_4_digits = [](double shown, long double exact) {
        const double unit = std::pow(10.0, std::floor(std::log10(static_cast<double>(exact))) - 3);
        EXPECT_NEAR(shown, static_cast<double>(exact), 0.5 * unit * 1.0001);
    };
    ASSERT_TRUE(std::regex_match(lines[4], m, drift_line)) << lines[4];
    EXPECT_EQ(m[1], "energy");
    near_4_digits(printed(m[2], "%.3e"), std::fabs(b.energy - a.energy) / std::fabs(a.energy));

    const Totals* ends[2] = {&a, &b};
    for (int k = 0; k < 2; ++k) {
        const std::string& line = lines[static_cast<std::size_t>(5 + k)];
        ASSERT_TRUE(std::regex_match(line, m, momentum_line)) << line;
        EXPECT_EQ(m[1], k == 0 ? "start" : "end");
        EXPECT_NEAR(printed(m[2], "%.17g"), static_cast<double>(ends[k]->px), p_tol);
        EXPECT_NEAR(printed(m[3], "%.17g"), static_cast<double>(ends[k]->py), p_tol);
        EXPECT_NEAR(printed(m[4], "%.17g"), static_cast<double>(ends[k]->pz), p_tol);
    }
    ASSERT_TRUE(std::regex_match(lines[7], m, drift_line)) << lines[7];
    EXPECT_EQ(m[1], "momentum");
    const long double dp = std::sqrt((b.px - a.px) * (b.px - a.px) + (b.py - a.py) * (b.py - a.py) +
                                     (b.pz - a.pz) * (b.pz - a.pz));
    near_4_digits(printed(m[2], "%.3e"), dp / a.scale);

    // The centre of mass moves at P / M, at the start and at the end.
    const std::regex centre_line("centre of mass velocity (start|end) " + real + " " + real + " " +
                                 real + " m/s");
    const long double total_mass = 2e30L + 6e24L;
    for (int k = 0; k < 2; ++k) {
        const std::string& line = lines[static_cast<std::size_t>(8 + k)];
        ASSERT_TRUE(std::regex_match(line, m, centre_line)) << line;
        EXPECT_EQ(m[1], k == 0 ? "start" : "end");
        const long double v_tol = p_tol / total_mass;
        EXPECT_NEAR(printed(m[2], "%.17g"), static_cast<double>(ends[k]->px / total_mass), v_tol);
        EXPECT_NEAR(printed(m[3], "%.17g"), static_cast<double>(ends[k]->py / total_mass), v_tol);
        EXPECT_NEAR(printed(m[4], "%.17g"), static_cast<double>(ends[k]->pz / total_mass), v_tol);
    }
    EXPECT_EQ(lines[10].rfind("energy: kinetic m v^2 / 2 plus potential -G m m' / r", 0), 0u);
    EXPECT_EQ(lines[11].rfind("momentum: sum of m v", 0), 0u);
}

} // namespace
