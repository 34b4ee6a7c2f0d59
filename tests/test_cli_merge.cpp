// SPDX-License-Identifier: MIT
// The merge in process: shards of a sweep merge into the bytes of the whole
// sweep and its sidecar; a row no sweep of the grid writes, a part of
// another sweep, a part cut short, twice or missing is refused with the
// part, the line and the field named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/file_commands.h"
#include "cli/summary.h"
#include "cli/sweep_command.h"
#include "cli/sweep_table.h"
#include "io/file_error.h"
#include "tests/support/message_of.h"
#include "tests/support/temp_dir.h"

namespace {

using vx::FileError;
using vx::message_of;
using namespace vx::cli;

// Both this and write open files in binary mode, so texts compare byte for byte with no line-end
// translation. A file that cannot be opened reads as an empty string.
std::string read(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream is a temporary, closed at the end of its statement,
// so the bytes are in the file before write returns and a merge can read them at once.
void write(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

// Replaces the first `from` in the text.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    // A non-fatal check: a pattern that has gone from the sweep's output fails the test here, and
    // the text goes back unchanged, since replace at npos would throw.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Two speeds by three time steps make 6 points, and the last key varies fastest: points 0 to 2
// have speed 25000 and points 3 to 5 have 35000, each with dt 4320, 6480, 8640.
const std::vector<std::string> vary{"body2.vel0.y=25000:35000:2", "dt=4320:8640:3"};

// Each test writes real sweep files with sweep or shards into the fixture's directory, spoils or
// swaps some of them, and then calls merged, which either gives the joined text or lets the
// FileError through for message_of to catch.
class Merging : public vx::TempDirTest {
protected:
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Runs a sweep in process; its files go to `out` and out.meta.json.
    void sweep(const std::string& out, const std::string& shard = "",
               const std::vector<std::string>& keys = vary,
               const std::vector<std::string>& sets = {"steps=50"}, const std::string& file = "")
    {
        SweepOptions o;
        o.file = file;
        o.vary = keys;
        o.sets = sets;
        o.out = path(out);
        o.jobs = 2;
        // An empty shard leaves the option unset, so the sweep runs the whole grid.
        if (!shard.empty())
            o.shard = shard;
        // ASSERT_EQ returns from this helper alone; the calling test records the failure but goes
        // on.
        ASSERT_EQ(sweep_command(o), 0) << out;
    }

    // Six points in three shards give two each: s0.csv has points 0 and 1, s1.csv 2 and 3, s2.csv
    // 4 and 5. The indexes and shard numbers in the expected messages rest on this split.
    void shards()
    {
        for (int k = 0; k < 3; ++k)
            sweep("s" + std::to_string(k) + ".csv", std::to_string(k) + "/3");
    }

    // The merged text (header and rows) of the parts, or a FileError.
    std::string merged(const std::vector<std::string>& parts)
    {
        // With no grid passed in, the one used for the header below comes from the parts' own
        // sidecars. An error may arise in this constructor or later in run; callers see both the
        // same way.
        Merge m(parts, std::nullopt);
        std::string text = csv_line(header(m.grid()));
        // Rows arrive without their line end, so it is added here, while the header text already
        // brings its own. Both are needed for the result to equal a sweep's file byte for byte.
        m.run([&](std::uint64_t, const std::vector<std::string>&,
                  const std::string& line) { text += line + "\n"; },
              [] { return false; });
        return text;
    }

    std::vector<std::string> shard_paths() const
    {
        return {path("s0.csv"), path("s1.csv"), path("s2.csv")};
    }
};

TEST_F(Merging, ShardsMergeIntoTheWholeSweepByteForByte)
{
    sweep("whole.csv");
    shards();
    EXPECT_EQ(merged(shard_paths()), read(dir / "whole.csv"));
    // The order in which parts are named must not matter: rows come out by index, not by argument.
    EXPECT_EQ(merged({path("s2.csv"), path("s0.csv"), path("s1.csv")}), read(dir / "whole.csv"));
    // The merged sidecar must equal that of the unsharded sweep, so it may hold no trace of the
    // shards.
    EXPECT_EQ(meta_json(Merge(shard_paths(), std::nullopt).meta()),
              read(dir / "whole.csv.meta.json"));
    // More shards than points: the empty ones hold the header alone.
    std::vector<std::string> many;
    // Eight shards of 6 points leave at least two without a row, and the merge must take those as
    // valid parts.
    for (int k = 0; k < 8; ++k) {
        sweep("m" + std::to_string(k) + ".csv", std::to_string(k) + "/8");
        many.push_back(path("m" + std::to_string(k) + ".csv"));
    }
    EXPECT_EQ(merged(many), read(dir / "whole.csv"));
}

// Each case spoils part s1.csv (its rows, points 2 and 3, or its sidecar)
// and names the start of the message the merge must give.
TEST_F(Merging, APartNoSweepWroteIsRefusedWithPartLineAndField)
{
    shards();
    const std::string s1 = path("s1.csv"), meta = s1 + ".meta.json";
    // The unspoiled texts are kept in memory: each case builds its damage from them, and the loop
    // puts them back afterwards.
    const std::string csv = read(s1), sidecar = read(meta);
    const std::string row2 =
        csv.substr(csv.find('\n') + 1, csv.find('\n', csv.find('\n') + 1) - csv.find('\n'));
    // Point ranges in the messages exclude their end: "2 to 4" means points 2 and 3. In the
    // shifted rows, 3 becomes 4 before 2 becomes 3; the other way round, the second replacement
    // would hit the row just renamed. The short row shows that the field count is checked before
    // any value.
    const struct {
        const char* what;
        std::function<void()> spoil;
        // Only the start is compared, so the merge may add detail after it.
        std::string message;
    } cases[] = {
        {"a field that is no value", [&] { write(s1, replaced(csv, "2,25000,", "2,a,")); },
         s1 + ": line 2: field 2 (body2.vel0.y): \"a\" where point 2 of the grid has \"25000\""},
        {"too few fields", [&] { write(s1, replaced(csv, row2, "3,a,b,c\n")); },
         s1 + ": line 2: 4 fields where the header has 14"},
        {"rows shifted by one",
         [&] { write(s1, replaced(replaced(csv, "\n3,", "\n4,"), "\n2,", "\n3,")); },
         s1 +
             ": line 2: field 2 (body2.vel0.y): \"25000\" where point 3 of the grid has \"35000\""},
        {"an unknown fault code", [&] { write(s1, replaced(csv, ",none,", ",bogus,")); },
         s1 + ": line 2: field 9 (fault): \"bogus\" is not as a sweep writes it"},
        {"a leading zero", [&] { write(s1, replaced(csv, "\n2,", "\n02,")); },
         s1 + ": line 2: field 1 (index): \"02\" is no point of the grid of 6"},
        {"a count not as written", [&] { write(s1, replaced(csv, ",50,", ",050,")); },
         s1 + ": line 2: field 4 (steps): \"050\" is not as a sweep writes it"},
        {"a line cut short", [&] { write(s1, csv.substr(0, csv.size() - 3)); },
         s1 + ": line 3: cut short: no line end"},
        {"a line without end", [&] { write(s1, csv + std::string(70000, 'x')); },
         s1 + ": line 4: longer than 65536 bytes"},
        {"a row left out", [&] { write(s1, replaced(csv, row2, "")); },
         s1 + ": its rows are not the points 2 to 4"},
        {"rows out of order",
         [&] {
             write(s1, csv.substr(0, csv.find('\n') + 1) +
                           csv.substr(csv.find('\n') + 1 + row2.size()) + row2);
         },
         s1 + ": line 3: index 2 where 4 follows"},
        {"another header", [&] { write(s1, replaced(csv, "dt,steps", "xs,steps")); },
         s1 + ": line 1: not the header of this sweep: field 3 is \"xs\", not \"dt\""},
        {"no sidecar", [&] { std::filesystem::remove(meta); }, meta + ": cannot open the sidecar"},
        {"a sidecar of other points",
         [&] { write(meta, replaced(sidecar, "\"first\": 2", "\"first\": 1")); },
         s1 + ": its rows are not the points 1 to 4"},
        {"a sidecar that is no JSON", [&] { write(meta, "{"); }, meta + ": no sweep sidecar"},
        {"a sidecar without its grid",
         [&] { write(meta, replaced(sidecar, "\"grid\"", "\"grip\"")); },
         meta + ": field grid: missing"},
        {"another system",
         [&] { write(meta, replaced(sidecar, "\"sha256\": \"f", "\"sha256\": \"0")); },
         meta + ": of another sweep than " + path("s0.csv.meta.json") +
             ": the system's sha256 differs"},
    };
    for (const auto& c : cases) {
        c.spoil();
        // message_of gives "no error" when nothing is thrown, so a merge that accepts the spoiled
        // part fails the comparison below.
        const std::string m = message_of<FileError>([&] { merged(shard_paths()); });
        if (!c.message.empty())
            EXPECT_EQ(m.substr(0, c.message.size()), c.message) << c.what << ": " << m;
        else
            EXPECT_NE(m, "no error") << c.what;
        // Both files are restored whichever was spoiled, which also brings back a removed sidecar;
        // without this, one case's damage would show in the next.
        write(s1, csv);
        write(meta, sidecar);
    }
    // The restored parts merge again, so each refusal above came from its own damage and not from
    // the shards themselves.
    EXPECT_EQ(message_of<FileError>([&] { merged(shard_paths()); }), "no error");
}

TEST_F(Merging, PartsOfAnotherSweepAreRefused)
{
    shards();
    // Parts are compared with the first one named, so its sidecar is the one the messages refer
    // to.
    const std::string first = path("s0.csv.meta.json");
    const struct {
        const char* what;
        std::vector<std::string> keys, sets;
        std::string differs;
    } cases[] = {
        {"another grid",
         {"body2.vel0.y=25000:35000:2", "dt=4320:8640:4"},
         {"steps=50"},
         "the grid"},
        {"other keys", {"body2.vel0.y=25000:35000:2", "xs=4320:8640:3"}, {"steps=50"}, "the grid"},
        {"another --set", vary, {"steps=51"}, "the set"},
    };
    for (const auto& c : cases) {
        // Rewrites other.csv and its sidecar for each case. It is shard 1/3 as s1.csv is, so what
        // sets it apart is the sweep and not its place among the parts.
        sweep("other.csv", "1/3", c.keys, c.sets);
        EXPECT_EQ(message_of<FileError>([&] {
                      merged({path("s0.csv"), path("other.csv"), path("s2.csv")});
                  }),
                  path("other.csv.meta.json") + ": of another sweep than " + first + ": " +
                      c.differs + " differs")
            << c.what;
    }
    // The file `new` writes has the built-in system's sha256, yet it is
    // another system (six digits a number); one byte more in a file makes
    // it another file.
    ASSERT_EQ(new_command(path("a.ssf")), 0);
    sweep("f0.csv", "0/3", vary, {"steps=50"}, path("a.ssf"));
    sweep("f1.csv", "1/3", vary, {"steps=50"}, path("a.ssf"));
    sweep("f2.csv", "2/3", vary, {"steps=50"}, path("a.ssf"));
    // Three parts from the same file agree with one another, which shows that the refusal that
    // follows is due to mixing them with built-in parts.
    EXPECT_EQ(message_of<FileError>([&] {
                  merged({path("f0.csv"), path("f1.csv"), path("f2.csv")});
              }),
              "no error");
    // The sha256 is equal on both sides here, so only the kind of system can tell them apart.
    EXPECT_EQ(message_of<FileError>([&] {
                  merged({path("s0.csv"), path("f1.csv"), path("s2.csv")});
              }),
              path("f1.csv.meta.json") + ": of another sweep than " + first +
                  ": the system (built-in or a file) differs");
    // The old content is read in full before write opens and empties the file, so using the same
    // path on both sides works.
    write(dir / "a.ssf", read(dir / "a.ssf") + "\r\n");
    // Only the middle part is swept again; f0.csv and f2.csv keep the sha256 of the file before
    // the added line end.
    sweep("f1.csv", "1/3", vary, {"steps=50"}, path("a.ssf"));
    EXPECT_EQ(message_of<FileError>([&] {
                  merged({path("f0.csv"), path("f1.csv"), path("f2.csv")});
              }),
              path("f1.csv.meta.json") + ": of another sweep than " + path("f0.csv.meta.json") +
                  ": the system's sha256 differs");
}

TEST_F(Merging, EachPointOnce)
{
    shards();
    // Without s1.csv the first index lacking is 2, and with two points to a shard that index
    // belongs to shard 1, the one to run again.
    EXPECT_EQ(message_of<FileError>([&] {
                  merged({path("s0.csv"), path("s2.csv")});
              }),
              "--merge: the parts have no row for index 2 of 6 (shard 1/3)");
    EXPECT_EQ(message_of<FileError>([&] {
                  merged({path("s0.csv"), path("s1.csv")});
              }),
              "--merge: the parts have no row for index 4 of 6 (shard 2/3)");
    // The same file named twice is refused at its first row, index 2, so both paths in the message
    // are the same.
    EXPECT_EQ(message_of<FileError>([&] {
                  merged({path("s0.csv"), path("s1.csv"), path("s1.csv"), path("s2.csv")});
              }),
              path("s1.csv") + ": index 2 is in " + path("s1.csv") + " too");
}

TEST(SweepRows, WhatASweepWrites)
{
    // Two points, index 0 with dt 1 and index 1 with dt 2. The header has 13 columns: the index,
    // the one key and 11 results.
    const vx::cli::Grid g = make_grid({"dt=1:2:2"});
    const std::vector<std::string> columns = header(g);
    // The row of point 1, for which row_fault gives an empty text. Each case below departs from it
    // in one respect, so the field named can only be the one changed.
    const std::string good = "1,2,10,20,2,0,0,none,0.5,1e-09,1.5e+11,0,2e+11";
    EXPECT_EQ(row_fault(split_csv(good), columns, g), "");
    // Many of these texts read as the right number, such as 0.50, 1E-09 or 2e1 for 20, and are
    // refused for their spelling: a field must be exactly what a sweep would write. A comma at the
    // end counts as a fourteenth, empty field.
    const struct {
        const char* row;
        const char* fault;
    } cases[] = {
        {"01,2,10,20,2,0,0,none,0.5,1e-09,1.5e+11,0,2e+11", "field 1 (index): \"01\" is no point"},
        {"2,2,10,20,2,0,0,none,0.5,1e-09,1.5e+11,0,2e+11", "field 1 (index): \"2\" is no point"},
        {"1,1,10,20,2,0,0,none,0.5,1e-09,1.5e+11,0,2e+11",
         "field 2 (dt): \"1\" where point 1 of the grid has \"2\""},
        {"1,2,10,20,2,0,0,none,0.50,1e-09,1.5e+11,0,2e+11",
         "field 9 (energy_drift): \"0.50\" is not"},
        {"1,2,10,20,2,0,0,none,0.5,1E-09,1.5e+11,0,2e+11",
         "field 10 (momentum_drift): \"1E-09\" is not"},
        {"1,2,10,20,-2,0,0,none,0.5,1e-09,1.5e+11,0,2e+11", "field 5 (active): \"-2\" is not"},
        {"1,2,10,2e1,2,0,0,none,0.5,1e-09,1.5e+11,0,2e+11", "field 4 (time_s): \"2e1\" is not"},
        {"1,2,10,20,2,0,0,None,0.5,1e-09,1.5e+11,0,2e+11", "field 8 (fault): \"None\" is not"},
        {"1,2,10,20,2,0,0,none,0.5,1e-09,1.5e+11,0,2e+11,", "14 fields where the header has 13"},
        {"1,2,10,20,2,0,0,none,0.5,1e-09", "10 fields where the header has 13"},
        {"1,2,10,20,2,0,0,none,0.5,1e-09,1.50e+11,0,2e+11",
         "field 11 (closest_m): \"1.50e+11\" is not"},
        {"1,2,10,20,2,0,0,none,0.5,1e-09,1.5e+11,,2e+11", "field 12 (closest_time_s): \"\" is not"},
        {"1,2,10,20,2,0,0,none,0.5,1e-09,1.5e+11,0,NaN",
         "field 13 (farthest_from_com_m): \"NaN\" is not"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(row_fault(split_csv(c.row), columns, g).substr(0, std::string(c.fault).size()),
                  c.fault)
            << c.row;
    // Not-a-number, infinity, negative zero and the smallest positive double, 5e-324, are values a
    // sweep can write, so they pass in the drift and distance columns. The lower-case "nan" is
    // accepted where "NaN" above is not.
    for (const char* real : {"nan", "-nan", "inf", "0", "-0", "1.5e+300", "5e-324"})
        EXPECT_EQ(row_fault(split_csv(std::string("1,2,10,20,2,0,0,none,") + real +
                                      ",1e-09,nan,nan," + real),
                            columns, g),
                  "")
            << real;
}

} // namespace
