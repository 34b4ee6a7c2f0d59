// SPDX-License-Identifier: MIT
// The sweep's grid in process: --vary's values and errors (quoted as
// typed), a key varied twice, one column per name, --index and --shard
// (the shards of any grid cover each point once), and SHA-256 against the
// standard's vectors.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cli/sha256.h"
#include "cli/sweep_grid.h"
#include "tests/support/message_of.h"

namespace {

using vx::message_of;
using namespace vx::cli;

using Values = std::vector<std::string>;

// The values are compared as text, so a value with rounding residue in its digits fails here even
// if it is close. COUNT includes both ends: 1:2:3 steps by (2 - 1) / (3 - 1) = 0.5.
TEST(SweepGrid, VaryGivesEvenlySpacedValuesAsSetTakesThem)
{
    // A COUNT of 1 gives FROM alone, and a FROM above TO counts down. For ox, 0:10:4 steps by 10 /
    // 3, and 3.33 and 6.67 go to the nearest whole degrees, 3 and 7.
    const struct {
        const char* text;
        Values values;
    } cases[] = {
        {"dt=1:2:3", {"1", "1.5", "2"}},
        {"dt=5:9:1", {"5"}},
        {"dt=2:1:2", {"2", "1"}},
        {"body2.mass=0:1e30:2", {"0", "1e+30"}},
        {"ox=0:10:4", {"0", "3", "7", "10"}}, // whole degrees
        {"dt=0.1:0.3:3", {"0.1", "0.2", "0.3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_vary(c.text).values, c.values) << c.text;
}

TEST(SweepGrid, VaryErrorsQuoteTheTextAsTyped)
{
    // 999999 is the largest COUNT, so 1000000 is the first one refused. The overflow row spans
    // 3e308, past the largest double of about 1.8e308, and 3e9 is past 2147483647.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"dt", "--vary dt: expected KEY=FROM:TO:COUNT"},
        {"dt=1:2", "--vary dt=1:2: expected KEY=FROM:TO:COUNT"},
        {"dt=1:2:3:4", "--vary dt=1:2:3:4: expected KEY=FROM:TO:COUNT"},
        {"dt=a:2:3", "--vary dt=a:2:3: FROM and TO must be finite reals"},
        {"dt=1:+INF:3", "--vary dt=1:+INF:3: FROM and TO must be finite reals"},
        {"dt=1:2:0", "--vary dt=1:2:0: COUNT must be a whole number from 1 to 999999"},
        {"dt=1:2:1000000", "--vary dt=1:2:1000000: COUNT must be a whole number from 1 to 999999"},
        {"dt=1:2:-3", "--vary dt=1:2:-3: COUNT must be a whole number from 1 to 999999"},
        // FROM - TO overflows a double: the values as typed, never "-nan".
        {"dt=-1.5e308:1.5e308:3",
         "--vary dt=-1.5e308:1.5e308:3: the values from -1.5e308 to 1.5e308 overflow a double"},
        {"ox=0:3e9:2", "--vary ox=0:3e9:2: the values must fit a 32-bit integer"},
        {"nosuch=1:2:2", "--vary: unknown key \"nosuch\""},
    };
    for (const auto& c : cases) {
        const std::string m = message_of<OverrideError>([&] { parse_vary(c.text); });
        // Only as much of the message as the expected text is long gets compared, so a message may
        // go on after it. A message that is too short still fails.
        EXPECT_EQ(m.substr(0, std::string(c.message).size()), c.message) << c.text;
        // This searches the whole message, including the part after the compared prefix.
        EXPECT_EQ(m.find("nan"), std::string::npos) << m;
    }
}

TEST(SweepGrid, AKeyVariedTwiceIsRefused)
{
    // The two dt texts have xs between them, so a repeat must be found among all earlier keys, not
    // just the previous one. The later text comes first in the message.
    EXPECT_EQ(message_of<OverrideError>([] {
                  make_grid({"dt=1:2:2", "xs=1:2:2", "dt=3:4:2"});
              }),
              "--vary dt=3:4:2: dt is varied already by --vary dt=1:2:2");
    // The COUNTs differ but the key is the same, and that alone must cause the refusal. "no error"
    // stands for a call that threw nothing.
    EXPECT_NE(message_of<OverrideError>([] {
                  make_grid({"body2.mass=1:2:2", "body2.mass=1:2:3"});
              }),
              "no error");
    // Other fields of one body, or one field of two bodies, are two keys.
    EXPECT_EQ(make_grid({"body2.mass=1:2:2", "body1.mass=1:2:3", "body2.pos0.x=1:2:5"}).points,
              30u);
    // Each COUNT is within the limit for one --vary, so the refusal has to come from the product
    // of the three.
    EXPECT_NE(message_of<OverrideError>([] {
                  make_grid({"dt=1:2:10000", "xs=1:2:10000", "ys=1:2:2"});
              }),
              "no error"); // 2e8 points
}

TEST(SweepGrid, LastKeyVariesFastest)
{
    // With two xs values, point k takes dt value k / 2 and xs value k % 2: k = 3 gives dt 2 and xs
    // 20.
    const Grid g = make_grid({"dt=1:3:3", "xs=10:20:2"});
    const char* const expected[][2] = {{"1", "10"}, {"1", "20"}, {"2", "10"},
                                       {"2", "20"}, {"3", "10"}, {"3", "20"}};
    // This must stop the test on a mismatch, since the loop below asks for points 0 to 5.
    ASSERT_EQ(g.points, 6u);
    for (std::uint64_t k = 0; k < 6; ++k) {
        // The first argument is the key's place in the list given to make_grid, the second the
        // point's number.
        EXPECT_EQ(g.value(0, k), expected[k][0]) << k;
        EXPECT_EQ(g.value(1, k), expected[k][1]) << k;
    }
}

// --vary steps gives its own column beside the summary's steps made.
TEST(SweepGrid, EveryColumnNameIsThereOnce)
{
    // The first element spells out its type because the loop cannot deduce one from nested braces
    // alone.
    for (const std::vector<std::string>& vary :
         {std::vector<std::string>{"steps=10:20:2"}, {"dt=1:2:2", "steps=1:2:2"}, {"dt=1:2:2"}}) {
        const std::vector<std::string> h = header(make_grid(vary));
        // A set drops repeats, so the sizes agree only when no name occurs twice.
        EXPECT_EQ(std::set<std::string>(h.begin(), h.end()).size(), h.size()) << h[1];
    }
    // Column 1 belongs to the first varied key. Only steps is renamed here; dt keeps its name.
    EXPECT_EQ(header(make_grid({"steps=10:20:2"}))[1], "set_steps");
    EXPECT_EQ(header(make_grid({"dt=10:20:2"}))[1], "dt");
}

TEST(SweepGrid, IndexIsAPointOfTheGrid)
{
    const Grid g = make_grid({"dt=1:2:6"});
    EXPECT_EQ(grid_point("0", g), 0u);
    EXPECT_EQ(grid_point("5", g), 5u);
    EXPECT_EQ(grid_point("005", g), 5u);
    // Six points are numbered 0 to 5, so "6" is the first one past the end. The twenty nines
    // exceed 64 bits and must be refused, not wrapped to some valid index.
    for (const char* bad : {"6", "", "-1", "1e0", "+1", "99999999999999999999"})
        EXPECT_NE(
            message_of<OverrideError>([&] { grid_point(bad, g); }).find("the grid has 6 points"),
            std::string::npos)
            << bad;
}

TEST(SweepGrid, ShardsCoverEveryPointOnce)
{
    // Some pairs have more shards than points, which makes empty shards: shard 1 of 7 over 2
    // points runs from 2 / 7 = 0 to 4 / 7 = 0.
    for (const std::uint64_t points : {1u, 2u, 7u, 100u, 1201u})
        for (const std::uint64_t n : {1u, 2u, 3u, 7u, 8u, 1000u}) {
            // Carries the end of one shard to the start of the next. Starting at 0, matching at
            // each step and ending at points together rule out gaps and overlaps.
            std::uint64_t next = 0;
            for (std::uint64_t k = 0; k < n; ++k) {
                const PointRange r =
                    parse_shard(std::to_string(k) + "/" + std::to_string(n), points);
                EXPECT_EQ(r.first, next) << k << "/" << n << " of " << points;
                // The division rounds down: 7 points in 3 shards are cut at 0, 2, 4 and 7, giving
                // sizes 2, 2 and 3. The last of a range is not part of it.
                EXPECT_EQ(r.first, k * points / n);
                EXPECT_LE(r.last - r.first, points / n + 1);
                next = r.last;
            }
            EXPECT_EQ(next, points) << n;
        }
    // The product k * points is near 1e16 here, too big for 32 bits. The cuts are 9999999.91 and
    // 10000000.01, rounded down.
    EXPECT_EQ(parse_shard("99999999/999999999", 100000000), (PointRange{9999999, 10000000}));
    // Shards count from 0, so "2/2" is one too many. The nine-digit shard count above is accepted,
    // while the ten-digit one here is not.
    for (const char* bad :
         {"", "1", "1/", "/2", "2/2", "0/0", "-1/2", "1/2/3", "a/2", "0/1000000000", "0x1/2"})
        EXPECT_NE(message_of<OverrideError>([&] { parse_shard(bad, 10); }).find("--shard"),
                  std::string::npos)
            << bad;
}

TEST(Sha256, StandardVectors)
{
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million 'a' in pieces that straddle the 64-byte blocks.
    Sha256 h;
    // 999 = 15 * 64 + 39, so successive pieces start at different offsets within a block.
    const std::string piece(999, 'a');
    for (int i = 0; i < 1000; ++i)
        h.add(piece);
    // 1000 pieces of 999 bytes make 999000, and these 1000 bytes complete the million.
    h.add(std::string(1000, 'a'));
    EXPECT_EQ(h.hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // 55, 56 and 64 bytes: the padding's edge cases.
    EXPECT_EQ(sha256_hex(std::string(55, 'a')),
              "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
    // Padding needs one marker byte and eight length bytes: 55 + 9 = 64 just fits one block, while
    // 56 + 9 = 65 needs a second.
    EXPECT_EQ(sha256_hex(std::string(56, 'a')),
              "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
    EXPECT_EQ(sha256_hex(std::string(64, 'a')),
              "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

} // namespace
