// SPDX-License-Identifier: MIT
// vexorbia-cli's machine-readable results read back: the JSON report against
// the --state lines of the same run, every --set key as it lands in the
// report's inputs, and a fault as the report gives it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "cli/sha256.h"
#include "tests/support/cli_process.h"
#include "tests/support/temp_dir.h"
#include "text/real_text.h"

namespace {

using nlohmann::json;
using vx::run_cli;

json json_of(const std::string& args, int expected_status = 0)
{
    const vx::CliOutput r = run_cli(args + " --json");
    EXPECT_EQ(r.status, expected_status) << args;
    return json::parse(r.out); // one object and nothing else
}

TEST(JsonReport, AgreesWithTheStateOfTheSameRun)
{
    const json j = json_of("run");
    std::istringstream state(run_cli("run --state").out);

    EXPECT_EQ(j["program"], "vexorbia-cli");
    EXPECT_EQ(j["steps"], 3640);
    EXPECT_EQ(j["time_s"], 3640.0 * 8640.0);
    EXPECT_TRUE(j["fault"].is_null());
    EXPECT_EQ(j["inputs"]["dt_s"], 8640.0);
    EXPECT_EQ(j["inputs"]["bodies"][1]["pos0_m"], json::array({1.5e11, 0.0, 0.0}));
    EXPECT_EQ(j["inputs"]["size"], json({{"width", 800}, {"height", 600}}));
    ASSERT_EQ(j["final_state"]["bodies"].size(), 2u);
    for (const json& b : j["final_state"]["bodies"]) {
        std::string word;
        int number, active;
        double x, y, z, vx, vy, vz;
        state >> word >> number >> active >> x >> y >> z >> vx >> vy >> vz;
        EXPECT_EQ(b["body"], number); // both from 1
        EXPECT_EQ(b["active"], active == 1);
        // The same doubles, bit for bit.
        EXPECT_EQ(b["pos_m"], json::array({x, y, z}));
        EXPECT_EQ(b["vel_m_s"], json::array({vx, vy, vz}));
    }
    // The default view draws both trails inside the 800 x 600 area.
    const json& box = j["bounding_box"];
    EXPECT_GT(box["left"], 0);
    EXPECT_LT(box["right"], 800);
    EXPECT_LE(box["left"], 400);
    EXPECT_GE(box["right"], 661);
    const json& e = j["energy_and_momentum"];
    EXPECT_NEAR(e["start"]["energy_J"].get<double>(), -2.6376e33, 1e18);
    EXPECT_GT(e["energy_drift"].get<double>(), 0);
    EXPECT_EQ(j["switched_off"], json::array());
}

TEST(JsonReport, FaultAndWhatWasReached)
{
    // xs = 0: the view's map divides by zero before the first step.
    const json j = json_of("run --set xs=0", 1);
    EXPECT_EQ(j["fault"],
              json({{"code", "division_by_zero"}, {"message", "Floating point division by zero"}}));
    EXPECT_EQ(j["steps"], 0);
    EXPECT_TRUE(j["bounding_box"].is_null());

    const json refused = json_of("run --set dt=-5 --set steps=-3", 1);
    EXPECT_EQ(refused["fault"]["code"], "refused");
    EXPECT_TRUE(refused["energy_and_momentum"]["end"].is_null());
}

// A fault before the first step (the view's map, with xs = 0) leaves the
// bodies as they were before the run: the figures of the end are not
// computed, in every report, where they once gave a drift of 1.
TEST(Reports, FaultBeforeAnyStepComputesNothingOfTheEnd)
{
    const vx::CliOutput energy = run_cli("run --set xs=0 --state --energy 2> /dev/null");
    EXPECT_EQ(energy.status, 1);
    EXPECT_EQ(energy.out.rfind("body 1 1 0 0 0 0 0 0\nbody 2 1 0 0 0 0 0 0\nenergy start ", 0), 0u)
        << energy.out;
    for (const char* line :
         {"energy end not computed (no step ran)\n", "energy drift not computed (no step ran)\n",
          "momentum drift not computed (no step ran)\n"})
        EXPECT_NE(energy.out.find(line), std::string::npos) << line << " in\n" << energy.out;

    const vx::CliOutput summary = run_cli("run --set xs=0 2> /dev/null");
    EXPECT_NE(summary.out.find("energy drift: not computed (no step ran)\n"), std::string::npos)
        << summary.out;

    const json j = json_of("run --set xs=0 2> /dev/null", 1);
    const json& e = j["energy_and_momentum"];
    EXPECT_EQ(e["not_computed"], "no step ran");
    EXPECT_TRUE(e["energy_drift"].is_null());
    EXPECT_TRUE(e["momentum_drift"].is_null());
    EXPECT_TRUE(e["end"].is_null());
    EXPECT_TRUE(j["escaping"].is_null());
    // A run that faults after its start still computes them.
    EXPECT_FALSE(json_of("run --set dt=0", 0)["energy_and_momentum"].contains("not_computed"));
}

// A system file's name need not be UTF-8; the report must still be JSON:
// each byte that is not is replaced by U+FFFD.
TEST(JsonReport, FileNameThatIsNotUtf8IsReplaced)
{
    const std::string dir = ::testing::TempDir() + "json-names";
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir +
                           "' && " VEXORBIA_CLI " new '" + dir + "/a\xff\xfe.ssf'")
                              .c_str()),
              0);
    const json j = json_of("run '" + dir + "/a\xff\xfe.ssf' --set steps=1");
    EXPECT_EQ(j["inputs"]["file"], dir + "/a\uFFFD\uFFFD.ssf");
}

// Every key, with a value in the file's own notation, lands in its field.
TEST(SetOverride, EveryKeyReachesItsField)
{
    struct Case {
        const char* set;
        const char* pointer; // into the report's inputs
        json expected;
    };
    const Case cases[] = {
        {"dt=4320", "/dt_s", 4320.0},
        {"steps=1.5e3", "/steps", 1500.0},
        {"xs=2e+11", "/xs_m", 2e11},
        {"ys=.5e12", "/ys_m", 5e11},
        {"ox=0x1F", "/ox_deg", 31}, // hexadecimal, as the file reads integers
        {"oy=010", "/oy_deg", 8},   // octal
        {"oz=-90", "/oz_deg", -90},
        {"body1.mass=3e30", "/bodies/0/mass_kg", 3e30},
        {"body2.pos0.x=1.6e11", "/bodies/1/pos0_m/0", 1.6e11},
        {"body2.pos0.y=-5", "/bodies/1/pos0_m/1", -5.0},
        {"body2.pos0.z=+7", "/bodies/1/pos0_m/2", 7.0},
        {"body2.vel0.x=1", "/bodies/1/vel0_m_s/0", 1.0},
        {"body2.vel0.y=29000", "/bodies/1/vel0_m_s/1", 29000.0},
        {"body2.vel0.z=100", "/bodies/1/vel0_m_s/2", 100.0},
        {"body2.mass=0", "/bodies/1/active", false}, // as loading: zero mass is inactive
    };
    for (const Case& c : cases) {
        const json j =
            json_of(std::string("run --set ") + c.set + " --set steps=10 --set " + c.set);
        EXPECT_EQ(j["inputs"][json::json_pointer(c.pointer)], c.expected) << c.set;
    }
    // The last of several wins; a mass set non-zero makes the body active again.
    const json j = json_of("run --set body2.mass=0 --set body2.mass=1e24 --set steps=1");
    EXPECT_EQ(j["inputs"]["bodies"][1]["mass_kg"], 1e24);
    EXPECT_EQ(j["inputs"]["bodies"][1]["active"], true);
}

using JsonProvenance = vx::TempDirTest;

// The report names the system's bytes and the command line, and writes every
// number, integer or real, in the one shortest form.
TEST_F(JsonProvenance, NamesItsInputsAndWritesEachRealInItsShortestForm)
{
    const std::string path = (dir / "two.ssf").string();
    ASSERT_EQ(run_cli("new " + path).status, 0);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const vx::CliOutput r = run_cli("run " + path + " --set dt=0.1d --set steps=7 --json");
    ASSERT_EQ(r.status, 0);
    const json j = json::parse(r.out);
    EXPECT_EQ(j["inputs"]["system_sha256"], vx::cli::sha256_hex(bytes));
    EXPECT_EQ(j["inputs"]["arguments"],
              json::array({"run", path, "--set", "dt=0.1d", "--set", "steps=7", "--json"}));
    EXPECT_EQ(j["inputs"]["dt_s"], 8640.0);
    EXPECT_EQ(json_of("run")["inputs"]["system_sha256"], vx::cli::sha256_hex(bytes))
        << "the built-in system is what new writes";

    // Each number on a line of its own: "key": N or an array's N.
    const std::regex number_line(R"(^ *(?:"[a-z_0-9]+": )?(-?[0-9][-+.0-9e]*),?$)");
    std::istringstream lines(r.out);
    int numbers = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, number_line))
            continue;
        ++numbers;
        EXPECT_TRUE(vx::is_real_text(m[1].str())) << line;
    }
    EXPECT_GT(numbers, 40);
    EXPECT_EQ(r.out.find(".0,"), std::string::npos);
    EXPECT_EQ(r.out.find(".0\n"), std::string::npos);
}

// Every CSV the command line writes has each number in the one shortest
// form: a value field is a word (a fault, "nan") or exactly real_text's.
TEST_F(JsonProvenance, EachCsvRealIsInItsShortestForm)
{
    const std::string system = std::string(VEXORBIA_EXAMPLES_DIR) + "/inner-planets.ssf";
    const std::string commands[] = {
        "run " + system + " --set steps=50 --trace -",
        "run " + system + " --set steps=50 --every 7 --energy-trace -",
        "run --set steps=30 --energy-trace -",
        "sweep --vary dt=1000:90000:6 --set steps=40 --out -",
    };
    const std::regex numeric(R"(^[-+]?[0-9.].*)");
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const vx::CliOutput r = run_cli(command);
        ASSERT_EQ(r.status, 0);
        std::istringstream lines(r.out);
        std::string line;
        std::getline(lines, line); // the header
        int rows = 0;
        for (; std::getline(lines, line); ++rows) {
            std::istringstream fields(line);
            for (std::string f; std::getline(fields, f, ',');) {
                if (std::regex_match(f, numeric)) {
                    EXPECT_TRUE(vx::is_real_text(f)) << f << " in " << line;
                }
            }
        }
        EXPECT_GT(rows, 2);
    }
}

// A trace has its sidecar beside it, or where --meta says; one on standard
// output has none without --meta.
TEST_F(JsonProvenance, ATraceHasItsSidecar)
{
    const std::string path = (dir / "two.ssf").string();
    ASSERT_EQ(run_cli("new " + path).status, 0);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::string trace = (dir / "t.csv").string();
    ASSERT_EQ(run_cli("run " + path + " --set steps=5 --set dt=1h --trace " + trace).status, 0);
    std::ifstream side(trace + ".meta.json");
    const json m = json::parse(side);
    EXPECT_EQ(m["program"], "vexorbia-cli");
    EXPECT_EQ(m["system"]["sha256"], vx::cli::sha256_hex(bytes));
    EXPECT_EQ(m["set"], json::array({"steps=5", "dt=1h"}));
    EXPECT_EQ(m["size"], "800x600");
    EXPECT_EQ(m["arguments"].back(), trace);

    std::filesystem::remove("-.meta.json");
    ASSERT_EQ(run_cli("run --set steps=5 --trace -").status, 0);
    EXPECT_FALSE(std::filesystem::exists("-.meta.json"));
    const std::string meta = (dir / "m.json").string();
    ASSERT_EQ(run_cli("run --set steps=5 --trace - --meta " + meta).status, 0);
    std::ifstream given(meta);
    EXPECT_EQ(json::parse(given)["system"]["name"], "built-in");
}

} // namespace
