// SPDX-License-Identifier: MIT
// The atomic writer behind every output: the target changes only on a
// successful commit, a failed or abandoned write leaves no temporary, and
// the permission bits are those of the old file or of the new-file mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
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

// What an ordinary user may do: the test runs `f` in a child process that,
// when the tests run as root, has become the user "nobody" first. The
// child's FileError message comes back, or "no error".
std::string as_ordinary_user(const fs::path& dir, const std::function<void()>& f)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        if (::geteuid() == 0 && (::chown(dir.c_str(), 65534, 65534) != 0 || ::setgid(65534) != 0 ||
                                 ::setuid(65534) != 0))
            ::_exit(2);
        const std::string what = message_of<FileError>(f);
        if (::write(pipe_fds[1], what.data(), what.size()) < 0)
            ::_exit(3);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string what;
    char buf[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;)
        what.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? what : "child failed";
}

TEST_F(AtomicFileDir, ReadOnlyFileIsRefusedLikeAnInPlaceWrite)
{
    const fs::path path = dir / "ro.ssf";
    std::ofstream(path) << "old";
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(
        as_ordinary_user(
            dir, [&] { write_file_atomically(path.string(), "new", NewFileMode::owner_only); }),
        path.string() + ": cannot save: the file is read-only");
    EXPECT_EQ(read_bytes(path), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"ro.ssf"});
}

TEST_F(AtomicFileDir, ReplacedFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can save over another user's file";
    const fs::path path = dir / "theirs.png";
    std::ofstream(path) << "old";
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    write_file_atomically(path.string(), "new", NewFileMode::readable);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_bytes(path), "new");
}

// The temporary's name is never longer than the target's, so any name the
// folder takes can be saved: the longest, 255 bytes, too.
TEST_F(AtomicFileDir, LongestFileNameStillSaves)
{
    for (std::size_t length : {std::size_t{246}, std::size_t{248}, std::size_t{255}}) {
        SCOPED_TRACE(length);
        const fs::path path = dir / (std::string(length - 4, 'a') + ".ssf");
        write_file_atomically(path.string(), "new", NewFileMode::owner_only);
        write_file_atomically(path.string(), "newer", NewFileMode::owner_only);
        EXPECT_EQ(read_bytes(path), "newer");
        EXPECT_EQ(entries(), std::vector<std::string>{path.filename().string()});
        fs::remove(path);
    }
}

// A link to a file not yet there, directly or through another link,
// creates that file and stays a link.
TEST_F(AtomicFileDir, DanglingLinkCreatesItsTarget)
{
    fs::create_directory(dir / "sub");
    fs::create_symlink("sub/new.ssf", dir / "link.ssf");
    fs::create_symlink("link.ssf", dir / "link2.ssf");
    fs::create_symlink(dir / "sub" / "abs.ssf", dir / "abs-link.ssf");
    write_file_atomically((dir / "link2.ssf").string(), "one", NewFileMode::owner_only);
    write_file_atomically((dir / "abs-link.ssf").string(), "two", NewFileMode::owner_only);
    EXPECT_EQ(read_bytes(dir / "sub" / "new.ssf"), "one");
    EXPECT_EQ(read_bytes(dir / "sub" / "abs.ssf"), "two");
    EXPECT_TRUE(fs::is_symlink(dir / "link.ssf"));
    EXPECT_TRUE(fs::is_symlink(dir / "link2.ssf"));

    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    EXPECT_EQ(message_of<FileError>([&] {
                  write_file_atomically((dir / "loop-a").string(), "x", NewFileMode::readable);
              }),
              (dir / "loop-a").string() + ": cannot save: Too many levels of symbolic links");
}

// What a second Ctrl-C calls before the program ends at once.
TEST_F(AtomicFileDir, TemporariesCanBeRemovedFromASignalHandler)
{
    AtomicFile a((dir / "a.png").string(), NewFileMode::readable);
    AtomicFile b((dir / "b.csv").string(), NewFileMode::readable);
    a.write("half");
    EXPECT_EQ(entries().size(), 2u);
    remove_temporaries_now();
    EXPECT_TRUE(entries().empty());
}

// However many are open: the list has no fixed size (200 views once left
// 136 of their temporaries behind a table of 64), and entries freed by
// files that went are reused, for names longer than before too.
TEST_F(AtomicFileDir, EveryTemporaryIsRemovedHoweverManyAreOpen)
{
    {
        std::vector<std::unique_ptr<AtomicFile>> gone;
        for (int k = 0; k < 20; ++k)
            gone.push_back(std::make_unique<AtomicFile>((dir / std::to_string(k)).string(),
                                                        NewFileMode::readable));
    }
    EXPECT_TRUE(entries().empty());
    std::vector<std::unique_ptr<AtomicFile>> open;
    for (int k = 0; k < 300; ++k) {
        std::string name(k % 3 == 0 ? 240 : 1, 'n');
        name += std::to_string(k);
        open.push_back(std::make_unique<AtomicFile>((dir / name).string(), NewFileMode::readable));
    }
    EXPECT_EQ(entries().size(), 300u);
    remove_temporaries_now();
    EXPECT_TRUE(entries().empty());
    // A committed file is off the list: removing the others leaves it.
    AtomicFile kept((dir / "kept").string(), NewFileMode::readable);
    kept.write("k");
    kept.commit();
    remove_temporaries_now();
    EXPECT_EQ(read_bytes(dir / "kept"), "k");
}

} // namespace
} // namespace vx
