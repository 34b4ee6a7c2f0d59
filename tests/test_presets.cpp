// SPDX-License-Identifier: MIT
// The presets: the shipped index names every example once and each loads;
// a broken index is refused with its line named.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "io/file_error.h"
#include "io/presets.h"
#include "io/system_file.h"
#include "sim/body.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vx;
namespace fs = std::filesystem;

// Checks the shipped index against the directory, then feeds read_presets small index files
// written to a temporary directory and compares the error text in full. Names from the index and
// from disk are gathered as sets that must be equal, so an unlisted example fails as well as a
// missing one. Sets hide repeats; those are left to read_presets, which refuses a name listed
// twice.
TEST(Presets, TheIndexNamesEveryExampleOnceAndEachLoads)
{
    const std::vector<Preset> presets = read_presets(VEXORBIA_EXAMPLES_DIR);
    std::set<std::string> listed;
    for (const Preset& p : presets) {
        listed.insert(p.file.filename().string());
        EXPECT_FALSE(p.description.empty()) << p.name;
        SystemState s;
        EXPECT_NO_THROW(read_system_file(p.file.string(), s)) << p.name;
    }
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(VEXORBIA_EXAMPLES_DIR))
        if (e.path().extension() == ".ssf")
            files.insert(e.path().filename().string());
    EXPECT_EQ(listed, files);
    ASSERT_NE(find_preset(presets, "default"), nullptr);
    EXPECT_EQ(find_preset(presets, "nosuch"), nullptr);
}

class BrokenIndex : public TempDirTest {};

TEST_F(BrokenIndex, IsRefusedWithItsLineNamed)
{
    const struct {
        const char* index;
        const char* message; // after "DIR/index.tsv:"
    } cases[] = {
        {"# comment\n\na\tan example\n", nullptr},
        {"a an example\n", "1: not NAME<TAB>DESCRIPTION"},
        {"a\t\n", "1: not NAME<TAB>DESCRIPTION"},
        {"# c\nA\tcapital\n", "2: 'A' is not a preset name (a-z, 0-9, -)"},
        {"../a\tescape\n", "1: '../a' is not a preset name (a-z, 0-9, -)"},
        {"-a\toption-like\n", "1: '-a' is not a preset name (a-z, 0-9, -)"},
        {"a\tone\na\ttwo\n", "2: 'a' is listed twice"},
        {"b\tnot there\n", "1: DIR/b.ssf is missing"},
    };
    // The only system file present, so rows naming a get past the file check while b is reported
    // missing.
    std::ofstream(dir / "a.ssf") << "0.961 0 1 1 1 1 0\n0 0 0\n";
    for (const auto& c : cases) {
        // The temporary stream closes at the end of this statement, so the new index is on disk
        // before it is read.
        std::ofstream(dir / preset_index, std::ios::trunc) << c.index;
        if (!c.message) {
            ASSERT_EQ(read_presets(dir).size(), 1u);
            continue;
        }
        std::string expected = (dir / preset_index).string() + ":" + c.message;
        // Only the three letters are replaced and the slash stays, which turns DIR/b.ssf into the
        // full path that the message carries.
        if (const auto at = expected.find("DIR/"); at != std::string::npos)
            expected.replace(at, 3, dir.string());
        try {
            read_presets(dir);
            ADD_FAILURE() << "accepted: " << c.index;
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
}

} // namespace
