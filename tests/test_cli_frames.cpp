// SPDX-License-Identifier: MIT
// The command line's --frames, --save-state / --from-state, --save-system
// and --energy-trace, through the program: the last frame is the run's
// picture byte for byte, a continued run ends where one longer run does,
// and the options that cannot go together are usage errors.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/cli_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vx;

std::string read(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string examples = VEXORBIA_EXAMPLES_DIR;

class CliFrames : public TempDirTest {};

TEST_F(CliFrames, LastFrameIsTheRunsPictureAndEarlierOnesShowLess)
{
    const std::string fig = examples + "/figure-eight.ssf --set steps=20000 --size 200x150 ";
    const std::string d = dir.string();
    ASSERT_EQ(
        run_cli("run " + fig + "--colors --png " + d + "/run.png --svg " + d + "/run.svg").status,
        0);
    ASSERT_EQ(run_cli("run " + fig + "--colors --frames 4 --png " + d + "/f%d.png --svg " + d +
                      "/f%d.svg")
                  .status,
              0);
    EXPECT_EQ(read(dir / "f4.png"), read(dir / "run.png"));
    EXPECT_EQ(read(dir / "f4.svg"), read(dir / "run.svg"));
    for (int k = 1; k < 4; ++k) {
        const std::string a = read(dir / ("f" + std::to_string(k) + ".svg"));
        const std::string b = read(dir / ("f" + std::to_string(k + 1) + ".svg"));
        EXPECT_LT(a.size(), b.size()) << k; // the trails so far, growing
        EXPECT_NE(read(dir / ("f" + std::to_string(k) + ".png")), read(dir / "run.png"));
    }
    EXPECT_EQ(entries().size(), 10u); // no temporary left
}

// One --view is a run under that view: the frames' last is its picture.
TEST_F(CliFrames, OneViewFramesThatView)
{
    const std::string d = dir.string();
    const std::string run = "run --set steps=500 --size 160x120 --view 30,-60,0,5e11,5e11 ";
    ASSERT_EQ(run_cli(run + "--png " + d + "/view.png").status, 0);
    ASSERT_EQ(run_cli(run + "--frames 2 --png " + d + "/f%d.png").status, 0);
    EXPECT_EQ(read(dir / "f2.png"), read(dir / "view.png"));
    ASSERT_EQ(run_cli("run --set steps=500 --size 160x120 --png " + d + "/plain.png").status, 0);
    EXPECT_NE(read(dir / "f2.png"), read(dir / "plain.png"));
}

TEST_F(CliFrames, UsageErrors)
{
    const std::string d = dir.string();
    const std::string cases[] = {
        "--frames 3",                         // no picture to number
        "--frames 3 --png " + d + "/a.png",   // no %d
        "--frames 0 --png " + d + "/a%d.png", // out of range
        "--frames 3 --png " + d + "/a%d.png --view 0,0,0 --view 10,0,0",
        "--from-state " + d + "/s " + examples + "/default.ssf",
        "--plot " + d + "/p.pdf",
        "--every 5",
    };
    for (const std::string& c : cases)
        EXPECT_EQ(run_cli("run " + c + " 2>/dev/null").status, 2) << c;
    EXPECT_TRUE(entries().empty());
}

TEST_F(CliFrames, ContinuedRunEndsAsOneLongerRun)
{
    const std::string d = dir.string();
    const std::string planets = examples + "/inner-planets.ssf";
    const CliOutput whole = run_cli("run " + planets + " --set steps=9000 --state");
    ASSERT_EQ(whole.status, 0);
    ASSERT_EQ(run_cli("run " + planets + " --set steps=4000 --save-state " + d + "/a.state").status,
              0);
    const CliOutput rest = run_cli("run --from-state " + d +
                                   "/a.state --set steps=5000 --state "
                                   "--save-system " +
                                   d + "/end.ssf");
    ASSERT_EQ(rest.status, 0);
    EXPECT_EQ(rest.out, whole.out);
    // The system file keeps six digits of the same end.
    const CliOutput shown = run_cli("show " + d + "/end.ssf");
    EXPECT_EQ(shown.status, 0);
    const std::string end = read(dir / "end.ssf");
    EXPECT_EQ(end.substr(0, end.find('\n')), "0.961 5 300 5000 9.33333e+11 7e+11 0\r");
    // A continued run's frames span its own part: each shows more than the last.
    ASSERT_EQ(
        run_cli("run --from-state " + d + "/a.state --frames 3 --svg " + d + "/f%d.svg").status, 0);
    EXPECT_LT(read(dir / "f1.svg").size(), read(dir / "f2.svg").size());
    EXPECT_LT(read(dir / "f2.svg").size(), read(dir / "f3.svg").size());
    // A state file that never ends is refused at the size a system file may have.
    EXPECT_EQ(run_cli("run --from-state /dev/zero 2>/dev/null").status, 3);
    // A run that faults inside a step has no state to go on from.
    EXPECT_EQ(run_cli("run --set dt=1e300 --set steps=10 --save-state " + d +
                      "/f.state "
                      "2>/dev/null")
                  .status,
              1);
    EXPECT_FALSE(std::filesystem::exists(dir / "f.state"));
    // A state file read from standard input, continued for the saved steps again.
    const CliOutput again = run_cli("run --from-state - --summary < " + d + "/a.state");
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("4000"), std::string::npos) << again.out;
}

TEST_F(CliFrames, EnergyTraceGoesToStandardOutputAtTheTracesSteps)
{
    const CliOutput e = run_cli("run --set steps=100 --every 25 --energy-trace -");
    ASSERT_EQ(e.status, 0);
    std::istringstream lines(e.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line,
              "step,time_s,kinetic_J,potential_J,total_J,drift,px_kg_m_s,py_kg_m_s,"
              "pz_kg_m_s,momentum_drift,Lx_kg_m2_s,Ly_kg_m2_s,Lz_kg_m2_s");
    std::string steps;
    while (std::getline(lines, line))
        steps += line.substr(0, line.find(',')) + " ";
    EXPECT_EQ(steps, "0 25 50 75 100 ");
    EXPECT_EQ(run_cli("run --energy-trace - --trace - 2>/dev/null").status, 2);
}

} // namespace
