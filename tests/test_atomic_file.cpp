// The atomic writer behind every output: the target changes only on a
// successful commit, a failed or abandoned write leaves no temporary, and
// the permission bits are those of the old file or of the new-file mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "io/atomic_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/message_of.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The atomic writer's tests share a fresh folder.
class AtomicFileDir : public TempDirTest {
protected:
    static std::string read_bytes(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static mode_t mode_of(const fs::path& p)
    {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

TEST_F(AtomicFileDir, NewFilesTakeTheirModeLessTheUmask)
{
    const mode_t mask = ::umask(022);
    write_file_atomically((dir / "a.ssf").string(), "x", NewFileMode::owner_only);
    write_file_atomically((dir / "a.png").string(), "x", NewFileMode::readable);
    ::umask(mask);
    EXPECT_EQ(mode_of(dir / "a.ssf"), 0600u);
    EXPECT_EQ(mode_of(dir / "a.png"), 0644u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.png", "a.ssf"}));
}

TEST_F(AtomicFileDir, StreamedBytesArriveOnlyAtCommit)
{
    const fs::path path = dir / "log.txt";
    std::ofstream(path) << "old";
    std::string expected;
    {
        AtomicFile file(path.string(), NewFileMode::readable);
        // More than the buffer holds, in small and large pieces.
        for (int i = 0; i < 20000; ++i) {
            const std::string line = "line " + std::to_string(i) + "\n";
            file.stream() << line;
            expected += line;
        }
        const std::string big(200000, 'z');
        file.write(big);
        expected += big;
        EXPECT_EQ(read_bytes(path), "old");
        file.commit();
    }
    EXPECT_EQ(read_bytes(path), expected);
    EXPECT_EQ(entries(), std::vector<std::string>{"log.txt"});
}

TEST_F(AtomicFileDir, AbandonedOrFailedWritesKeepTheOldFile)
{
    const fs::path path = dir / "out.csv";
    std::ofstream(path) << "old";
    {
        AtomicFile file(path.string(), NewFileMode::readable);
        file.write("never committed");
    }
    EXPECT_EQ(read_bytes(path), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.csv"});

    // Beyond the size limit a write fails; the failure shows at commit.
    for (rlim_t limit : {rlim_t{0}, rlim_t{10}, rlim_t{100000}}) {
        SCOPED_TRACE(limit);
        const FileSizeLimit guard(limit);
        AtomicFile file(path.string(), NewFileMode::readable);
        file.write(std::string(200000, 'y'));
        EXPECT_EQ(message_of<FileError>([&] { file.commit(); }),
                  path.string() + ": cannot save: File too large");
    }
    EXPECT_EQ(read_bytes(path), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.csv"});
}

} // namespace
} // namespace vx
