// SPDX-License-Identifier: MIT
// vexorbia-cli sweep end to end: the rows of a 2 x 3 grid are the summaries
// of six single runs with the same --set values; the file does not depend
// on --jobs; --index parts joined by --merge give the same file; the map
// is a PNG; a sweep that cannot write its outputs is refused before any run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_process.h"
#include "tests/support/temp_dir.h"

namespace {

using nlohmann::json;
using vx::run_cli;

const std::string grid = "--set steps=200 --vary body2.vel0.y=25000:35000:2 --vary dt=4320:8640:3";

std::string read(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::vector<std::string>> csv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, ',');)
            fields.push_back(f);
        rows.push_back(fields);
    }
    return rows;
}

class Sweep : public vx::TempDirTest {
protected:
    std::string path(const std::string& name) const { return (dir / name).string(); }

    std::string sweep(const std::string& args, const std::string& out)
    {
        EXPECT_EQ(run_cli("sweep " + args + " --out " + path(out)).status, 0) << args;
        return read(dir / out);
    }
};

// The measure columns against the trace of the same run, every step, with
// the distances and the centre of mass recomputed here.
TEST_F(Sweep, MeasuresAreThoseOfTheTraceOfTheRun)
{
    for (const char* example : {"figure-eight", "sun-earth-moon", "binary-star"}) {
        const std::string file = std::string(VEXORBIA_EXAMPLES_DIR) + "/" + example + ".ssf";
        const auto rows = csv(sweep(file + " --set steps=300 --vary dt=600,3600", "m.csv"));
        const json j = json::parse(run_cli("run " + file + " --json").out);
        std::vector<double> mass;
        for (const json& b : j["inputs"]["bodies"])
            mass.push_back(b["mass_kg"].get<double>());
        const std::size_t n = mass.size();
        for (std::size_t r = 1; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), 13u);
            ASSERT_EQ(run_cli("run " + file + " --set steps=300 --set dt=" + rows[r][1] +
                              " --trace " + path("t.csv") + " --every 1")
                          .status,
                      0);
            double closest = std::numeric_limits<double>::infinity(), when = 0, farthest = 0;
            const auto trace = csv(read(dir / "t.csv"));
            for (std::size_t t = 1; t < trace.size(); ++t) {
                const auto x = [&](std::size_t body, int axis) {
                    return std::stod(trace[t][2 + 6 * body + static_cast<std::size_t>(axis)]);
                };
                double m = 0, c[3] = {0, 0, 0};
                for (std::size_t a = 0; a < n; ++a) {
                    m += mass[a];
                    for (int k = 0; k < 3; ++k)
                        c[k] += mass[a] * x(a, k);
                    for (std::size_t b = a + 1; b < n; ++b) {
                        const double dx = x(a, 0) - x(b, 0), dy = x(a, 1) - x(b, 1),
                                     dz = x(a, 2) - x(b, 2);
                        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
                        if (d < closest)
                            closest = d, when = std::stod(trace[t][1]);
                    }
                }
                for (double& k : c)
                    k /= m;
                for (std::size_t a = 0; a < n; ++a) {
                    const double dx = x(a, 0) - c[0], dy = x(a, 1) - c[1], dz = x(a, 2) - c[2];
                    farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy + dz * dz));
                }
            }
            EXPECT_EQ(std::stod(rows[r][10]), closest) << example << " dt " << rows[r][1];
            EXPECT_EQ(std::stod(rows[r][11]), when) << example << " dt " << rows[r][1];
            EXPECT_EQ(std::stod(rows[r][12]), farthest) << example << " dt " << rows[r][1];
        }
    }
}

// frame=com comes after the varied values: each row is the single run with
// the value set and then the frame moved; a point without a centre of mass
// is refused, the others run.
TEST_F(Sweep, FrameComComesAfterTheVariedKeys)
{
    // The built-in first body's mass is 1.9999999999999998e+30 kg.
    const auto rows =
        csv(sweep("--set frame=com --set steps=50 "
                  "--vary body2.mass=1e24,-1.9999999999999998e30,6Mearth",
                  "f.csv"));
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const vx::CliOutput single = run_cli("run --set steps=50 --set body2.mass=" + rows[r][1] +
                                             " --set frame=com --json");
        if (rows[r][1] == "-1.9999999999999998e+30") {
            EXPECT_EQ(rows[r][7], "refused");
            EXPECT_EQ(rows[r][10], "nan");
            EXPECT_EQ(single.status, 2); // a usage error for one run
            continue;
        }
        ASSERT_EQ(single.status, 0) << rows[r][1];
        const json j = json::parse(single.out);
        EXPECT_EQ(rows[r][7], "none");
        EXPECT_EQ(std::stod(rows[r][8]), j["energy_and_momentum"]["energy_drift"].get<double>());
        EXPECT_EQ(std::stod(rows[r][9]), j["energy_and_momentum"]["momentum_drift"].get<double>());
    }
    EXPECT_EQ(rows[3][1], "3.5833007206748275e+25"); // 6 x 3.986004e14 / 6.67430e-11, rounded once
}

TEST_F(Sweep, RowsAreTheSummariesOfSingleRuns)
{
    const auto rows = csv(sweep(grid + " --jobs 4", "grid.csv"));
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"index", "body2.vel0.y", "dt", "steps", "time_s",
                                                 "active", "switched_off", "escaping", "fault",
                                                 "energy_drift", "momentum_drift", "closest_m",
                                                 "closest_time_s", "farthest_from_com_m"}));
    const char* const speeds[] = {"25000", "35000"};
    const char* const steps[] = {"4320", "6480", "8640"};
    for (int k = 0; k < 6; ++k) {
        const std::vector<std::string>& row = rows[static_cast<std::size_t>(k + 1)];
        ASSERT_EQ(row.size(), 14u);
        EXPECT_EQ(row[0], std::to_string(k));
        EXPECT_EQ(row[1], speeds[k / 3]); // the last key varies fastest
        EXPECT_EQ(row[2], steps[k % 3]);
        const vx::CliOutput single = run_cli("run --set steps=200 --set body2.vel0.y=" + row[1] +
                                             " --set dt=" + row[2] + " --json");
        ASSERT_EQ(single.status, 0);
        const json j = json::parse(single.out);
        EXPECT_EQ(row[3], std::to_string(j["steps"].get<long>()));
        EXPECT_EQ(std::stod(row[4]), j["time_s"].get<double>());
        EXPECT_EQ(row[5], std::to_string(j["active"].get<int>()));
        EXPECT_EQ(row[6], std::to_string(j["switched_off"].size()));
        EXPECT_EQ(row[7], std::to_string(j["escaping"].size()));
        EXPECT_EQ(row[8], "none");
        // Exactly the same doubles: both texts read back bit for bit.
        EXPECT_EQ(std::stod(row[9]), j["energy_and_momentum"]["energy_drift"].get<double>());
        EXPECT_EQ(std::stod(row[10]), j["energy_and_momentum"]["momentum_drift"].get<double>());
    }
}

TEST_F(Sweep, AFaultBeforeTheFirstStepComputesNoDrift)
{
    // xs = 0 faults in the view, before any body moves: nothing to compare.
    const auto rows = csv(sweep("--set xs=0 --vary dt=8640:86400:2", "nostep.csv"));
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k][2], "0");
        EXPECT_EQ(rows[k][7], "division_by_zero");
        EXPECT_EQ(rows[k][8], "nan");
        EXPECT_EQ(rows[k][9], "nan");
    }
}

TEST_F(Sweep, JobsAndPartsGiveTheSameFile)
{
    const std::string whole = sweep(grid + " --jobs 1", "one.csv");
    EXPECT_EQ(sweep(grid + " --jobs 4", "four.csv"), whole);
    EXPECT_EQ(sweep(grid, "all-cores.csv"), whole);

    std::string parts;
    for (int k = 5; k >= 0; --k) { // any order
        sweep(grid + " --index " + std::to_string(k), "part" + std::to_string(k) + ".csv");
        parts += " " + path("part" + std::to_string(k) + ".csv");
    }
    EXPECT_EQ(sweep("--merge" + parts, "merged.csv"), whole);
    // The grid, when given, checks that no part is missing.
    EXPECT_EQ(sweep(grid + " --merge" + parts, "checked.csv"), whole);
    EXPECT_EQ(run_cli("sweep " + grid + " --merge " + path("part0.csv") + " " + path("part1.csv") +
                      " --out " + path("short.csv") + " 2>/dev/null")
                  .status,
              3);
    EXPECT_EQ(run_cli("sweep --merge " + path("part0.csv") + " " + path("part0.csv") + " --out " +
                      path("twice.csv") + " 2>/dev/null")
                  .status,
              3);
}

// One of the merged parts may come from standard input, wherever it stands
// among them; messages name it "standard input".
TEST_F(Sweep, MergeReadsAPartFromStandardInput)
{
    const std::string whole = sweep(grid, "whole.csv");
    for (int k = 0; k < 6; ++k)
        sweep(grid + " --index " + std::to_string(k), "part" + std::to_string(k) + ".csv");
    for (const int piped : {0, 2, 5}) {
        std::string parts;
        for (int k = 0; k < 6; ++k)
            parts += k == piped ? " -" : " " + path("part" + std::to_string(k) + ".csv");
        EXPECT_EQ(sweep("--merge" + parts + " < " + path("part" + std::to_string(piped) + ".csv"),
                        "merged.csv"),
                  whole)
            << piped;
    }
    // Parts one after the other on standard input, headers and all; a part
    // with its sidecar says which sweep they are of.
    std::ofstream(dir / "all.csv", std::ios::binary)
        << read(dir / "part1.csv") + read(dir / "part2.csv") + read(dir / "part3.csv") +
               read(dir / "part4.csv") + read(dir / "part5.csv");
    EXPECT_EQ(sweep("--merge " + path("part0.csv") + " - < " + path("all.csv"), "catted.csv"),
              whole);
    // A part left out is the merge's fault, not the first part's.
    const vx::CliOutput gap = run_cli("sweep --merge " + path("part0.csv") + " " +
                                      path("part2.csv") + " --out " + path("gap.csv") + " 2>&1");
    EXPECT_EQ(gap.status, 3);
    EXPECT_NE(gap.out.find("--merge: the parts have no row for index 1"), std::string::npos)
        << gap.out;
    const vx::CliOutput empty = run_cli("sweep --merge " + path("part0.csv") + " - --out " +
                                        path("empty.csv") + " < /dev/null 2>&1");
    EXPECT_EQ(empty.status, 3);
    EXPECT_NE(empty.out.find("standard input: empty"), std::string::npos) << empty.out;
}

TEST_F(Sweep, MapIsAPngWithTheGrid)
{
    sweep(grid + " --map " + path("map.png") + " --value energy_drift", "m.csv");
    const std::string png = read(dir / "map.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_NE(png.find("tEXtSoftware"), std::string::npos);
    // A map of the fault column, from the merged parts.
    sweep(grid + " --shard 0/2", "p0.csv");
    sweep(grid + " --shard 1/2", "p1.csv");
    sweep("--merge " + path("p0.csv") + " " + path("p1.csv") + " --map " + path("f.png") +
              " --value fault",
          "f.csv");
    EXPECT_EQ(read(dir / "f.png").substr(1, 3), "PNG");
}

// Each --vary and --set takes one value, so FILE may come anywhere among
// them.
TEST_F(Sweep, FileMayFollowTheOptions)
{
    ASSERT_EQ(run_cli("new " + path("in.ssf")).status, 0);
    const std::string file = path("in.ssf");
    const std::string whole =
        sweep(file + " --set steps=10 --vary dt=1:2:2 --vary body2.mass=1:2:2", "first.csv");
    const std::string orders[] = {
        "--set steps=10 " + file + " --vary dt=1:2:2 --vary body2.mass=1:2:2",
        "--vary dt=1:2:2 " + file + " --set steps=10 --vary body2.mass=1:2:2",
        "--set steps=10 --vary dt=1:2:2 --vary body2.mass=1:2:2 " + file,
        "--vary=dt=1:2:2 --set=steps=10 " + file + " --vary=body2.mass=1:2:2",
    };
    for (const std::string& args : orders)
        EXPECT_EQ(sweep(args, "later.csv"), whole) << args;
}

// Points of two bodies go side by side in the lanes of a thread, each one
// the lanes cannot make exactly the ordinary way from its start: the file,
// with the guarded lanes (where the processor has them) and with the x87
// lanes (VEXORBIA_SWEEP_LANES=x87), is the same byte for byte as with the
// lanes turned off (=0), on one thread and on three, for grids with
// more points than lanes and fewer, faults early and late, bodies
// switched off early and late, and points that never enter a lane.
TEST_F(Sweep, LanesGiveTheOrdinaryRows)
{
    const std::string examples = VEXORBIA_EXAMPLES_DIR;
    const struct {
        const char* name;
        std::string args;
        const char* shows; // a piece of the file that shows the case is there
    } cases[] = {
        {"switched off at once and late, dt not whole",
         "--set steps=3000 --set body2.vel0.y=0 --vary body2.pos0.x=1e5,1e8,1e9 "
         "--vary dt=1,10,0.5,10.5",
         ",1e+08,1,3000,3000,1,1,"},
        {"view faults at the first step and late",
         "--set ox=45 --vary ys=3e10,5e10 --vary xs=1e12,1e22,4e22,1e29",
         ",3e+10,1e+22,0,0,2,0,0,invalid,0.00168"},
        {"escaping, faster than light",
         "--set steps=2000 --vary body2.vel0.y=30000,45000,4e8 "
         "--vary dt=8640,86400",
         ",4e+08,8640,2000,17280000,1,1,"},
        {"fewer points than lanes", "--vary body2.vel0.y=29000,31000", ",31000,3640,"},
        {"no mass, refused, two bodies", "--set frame=com --vary body1.mass=0,-6e24,2e30",
         ",refused,"},
        {"three bodies", examples + "/sun-earth-moon.ssf --set steps=300 --vary dt=600,3600",
         ",3600,300,"},
    };
    for (const auto& c : cases)
        for (const char* jobs : {"1", "3"}) {
            const std::string args = c.args + " --jobs " + jobs;
            const std::string lanes = sweep(args, "lanes.csv");
            ::setenv("VEXORBIA_SWEEP_LANES", "x87", 1);
            const std::string x87_lanes = sweep(args, "x87.csv");
            ::setenv("VEXORBIA_SWEEP_LANES", "0", 1);
            const std::string ordinary = sweep(args, "ordinary.csv");
            ::unsetenv("VEXORBIA_SWEEP_LANES");
            EXPECT_EQ(lanes, ordinary) << c.name << ", --jobs " << jobs;
            EXPECT_EQ(x87_lanes, ordinary) << c.name << ", --jobs " << jobs;
            EXPECT_NE(ordinary.find(c.shows), std::string::npos) << c.name << ":\n" << ordinary;
        }
}

// A stop signal ends the sweep with the exit code of the signal, as for
// run, and nothing is written.
TEST_F(Sweep, StopSignalsWriteNothing)
{
    const struct {
        const char* signal;
        int status;
    } cases[] = {{"INT", 130}, {"TERM", 143}};
    // Two points on two threads, and seven in the lanes of one.
    for (const char* grid : {"--vary dt=30:90:2 --jobs 2", "--vary dt=30:90:7 --jobs 1"})
        for (const auto& c : cases) {
            const vx::CliOutput r = run_cli(
                "sweep --set steps=100000000 " + std::string(grid) + " --out " + path("x.csv") +
                " 2>&1 & pid=$!; sleep 0.5; kill -s " + c.signal + " $pid; wait $pid");
            EXPECT_EQ(r.status, c.status) << c.signal << ", " << grid;
            EXPECT_NE(r.out.find("stopped; " + path("x.csv") + " not written"), std::string::npos)
                << c.signal << ", " << grid << ": " << r.out;
            EXPECT_EQ(entries(), std::vector<std::string>{}) << c.signal << ", " << grid;
        }
}

// Refusals come at once: every case would otherwise run for many seconds,
// and none writes anything, nor changes the files already there (the system
// file, also through a link).
TEST_F(Sweep, RefusedBeforeAnyRun)
{
    ASSERT_EQ(run_cli("new " + path("in.ssf")).status, 0);
    const std::string system = read(dir / "in.ssf");
    std::filesystem::create_symlink("in.ssf", dir / "link.ssf");
    std::ofstream(dir / "part.csv") << "index\n";
    const std::string slow =
        path("in.ssf") + " --set steps=10000000 --jobs 2 --vary dt=30:90:2 --vary steps=1:2:2";
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"--out /nonexistent/x.csv", 3, "/nonexistent/x.csv: cannot save"},
        {"--out " + path("x.csv") + " --map /nonexistent/m.png --value fault", 3,
         "/nonexistent/m.png: cannot save"},
        {"--out - --map - --value fault", 2, "only one output can go to standard output"},
        {"--out " + path("in.ssf"), 2, "would overwrite the system file"},
        {"--out " + path("./in.ssf"), 2, "would overwrite the system file"},
        {"--out " + path("link.ssf"), 2, "would overwrite the system file"},
        {"--out " + path("m.csv") + " --map " + path("m.csv") + " --value fault", 2,
         "--out and --map name the same file"},
        {"--out " + path("x.csv") + " --map " + path("link.ssf") + " --value fault", 2,
         "would overwrite the system file"},
        {"--merge " + path("part.csv") + " --out " + path("x.csv") + " --map " + path("part.csv") +
             " --value fault",
         2, "--merge and --map name the same file"},
        {"--merge - - --out " + path("x.csv"), 2, "standard input (-) once only"},
        {"--index -1 --out " + path("x.csv"), 2, "--index -1: not a point of the grid"},
        {"--index=-1 --out " + path("x.csv"), 2, "--index -1: not a point of the grid"},
        {"--index 1e0 --out " + path("x.csv"), 2, "--index 1e0: not a point of the grid"},
        {"--index 4 --out " + path("x.csv"), 2, "--index 4: the grid has 4 points, 0 to 3"},
        {"--index 18446744073709551616 --out " + path("x.csv"), 2,
         "--index 18446744073709551616: the grid has 4 points"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const vx::CliOutput r = run_cli("sweep " + slow + " " + c.args + " 2>&1");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
        EXPECT_LT(seconds, 2.0) << c.args;
        EXPECT_EQ(entries(), (std::vector<std::string>{"in.ssf", "link.ssf", "part.csv"}))
            << c.args;
        EXPECT_EQ(read(dir / "in.ssf"), system) << c.args;
    }
}

} // namespace
