/*
 * Checks the process-wide state behind Device and Random, and the reader of image sizes. The
 * Device cases set the language or pin the clock through static calls and read the value back;
 * their fixture resets that state before and after each test, because it outlives the test object.
 * The Random cases seed before they draw, so a result does not depend on what ran earlier. The
 * image case writes good and broken files into a scratch folder and compares the sizes read from
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "eng/device.h"
#include "eng/image.h"
#include "support/scratch_dir.h"

namespace {

using eng::Device;
using eng::Random;

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { Device::reset(); }
    void TearDown() override { Device::reset(); }
};

TEST_F(DeviceTest, LanguageKeepsOnlyTheTwoLetterCode) {
    struct Case {
        const char* given;
        const char* expected;
    };
    const Case cases[] = {
        {"es", "es"}, {"en", "en"}, {"es_ES.UTF-8", "es"}, {"es-419", "es"}, {"EN_us", "en"},
        {"fr", "fr"}, {"", "en"},   {"e", "en"},
    };
    // The code is cut to two letters and put in lower case: EN_us gives en and es-419 gives es.
    // Text shorter than two letters, such as a lone e, falls back to en.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        Device::setLanguage(c.given);
        EXPECT_EQ(Device::language(), c.expected);
    }
}

TEST_F(DeviceTest, TheClockFollowsTheWallUntilPinnedAndMovesOnlyWhenTold) {
    std::int64_t wall = Device::unixTime();
    EXPECT_GT(wall, 1600000000);  // a real clock, not zero

    // Two reads with nothing between them must agree, which shows that a pinned clock stands
    // still. Advancing by 6 then gives exactly 1400000006.
    Device::setUnixTime(1400000000);
    EXPECT_EQ(Device::unixTime(), 1400000000);
    EXPECT_EQ(Device::unixTime(), 1400000000);
    Device::advanceUnixTime(6);
    EXPECT_EQ(Device::unixTime(), 1400000006);

    // Were the pin still in force, the answer would be 1400000006, below the wall time read at the
    // start. The comparison allows equality because both wall reads may fall in the same second.
    Device::useWallClock();
    EXPECT_GE(Device::unixTime(), wall);
}

TEST_F(DeviceTest, UrlsAndQuitAreRecordedAndResetClearsThem) {
    Device::setLanguage("es");
    Device::openURL("market://details?id=a");
    Device::openURL("https://example.org/b");
    Device::quit();
    EXPECT_EQ(Device::openedURLs(), (std::vector<std::string>{"market://details?id=a", "https://example.org/b"}));
    EXPECT_TRUE(Device::quitRequested());

    // Pinning at 5 gives the last check its meaning: a reset that kept the pin would answer
    // exactly 5.
    Device::setUnixTime(5);
    Device::reset();
    EXPECT_TRUE(Device::openedURLs().empty());
    EXPECT_FALSE(Device::quitRequested());
    EXPECT_GT(Device::unixTime(), 5);
}

constexpr Random::Stream kStreams[] = {Random::Stream::Game, Random::Stream::Effects};

const char* nameOf(Random::Stream s) { return s == Random::Stream::Game ? "game" : "effects"; }

// Mixes the three ways of drawing, so n rounds give 3n numbers. A double holds the float and the
// 32-bit integer exactly, so two runs can be compared with plain equality.
std::vector<double> drawsOn(Random::Stream s, int n = 50) {
    std::vector<double> d;
    for (int i = 0; i < n; ++i) {
        d.push_back(Random::intInRange(20, 29, s));
        d.push_back(Random::unit(s));
        d.push_back(Random::draw(s));
    }
    return d;
}

TEST(RandomTest, ASeedPinsEveryDrawOfEachStream) {
    for (Random::Stream s : kStreams) {
        SCOPED_TRACE(nameOf(s));
        Random::seed(s, 42);
        auto a = drawsOn(s);
        Random::seed(s, 42);
        EXPECT_EQ(drawsOn(s), a);
        // Without this check, a generator that ignored its seed and restarted the same sequence
        // would pass the equality above.
        Random::seed(s, 43);
        EXPECT_NE(drawsOn(s), a);
        Random::seed(42);  // every stream at once
        EXPECT_EQ(drawsOn(s), a);
    }
}

TEST(RandomTest, StreamsDrawApart) {
    Random::seed(42);
    const auto game = drawsOn(Random::Stream::Game);
    Random::seed(42);
    const auto effects = drawsOn(Random::Stream::Effects);
    // One seed does not give two streams the same draws.
    EXPECT_NE(game, effects);

    // However many effects draws come between, the game's draws stay the same, and the
    // other way round; reseeding one stream leaves the other where it was.
    struct Case {
        Random::Stream drawn;
        Random::Stream meddled;
        const std::vector<double>* expected;
    };
    const Case cases[] = {
        {Random::Stream::Game, Random::Stream::Effects, &game},
        {Random::Stream::Effects, Random::Stream::Game, &effects},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.drawn));
        Random::seed(42);
        std::vector<double> seen;
        // Takes 150 numbers in 50 rounds of three, as many as one full run of drawsOn. Before a
        // round the other stream loses 0 to 3 draws, and in round 20 it is reseeded, so any state
        // shared by the two would shift the sequence.
        for (int i = 0; i < 50; ++i) {
            for (int k = 0; k < i % 4; ++k) Random::unit(c.meddled);
            if (i == 20) Random::seed(c.meddled, 7);
            const auto one = drawsOn(c.drawn, 1);
            seen.insert(seen.end(), one.begin(), one.end());
        }
        EXPECT_EQ(seen, *c.expected);
    }
}

TEST(RandomTest, DrawsStayInsideTheirRange) {
    for (Random::Stream s : kStreams) {
        SCOPED_TRACE(nameOf(s));
        Random::seed(s, 7);
        std::set<int> seen;
        std::uint32_t highest = 0;
        for (int i = 0; i < 2000; ++i) {
            int v = Random::intInRange(20, 29, s);
            ASSERT_GE(v, 20);
            ASSERT_LE(v, 29);
            seen.insert(v);
            float u = Random::unit(s);
            ASSERT_GE(u, 0.0f);
            ASSERT_LT(u, 1.0f);
            const std::uint32_t r = Random::draw(s);
            ASSERT_LE(r, 0x7fffffffu);
            highest = std::max(highest, r);
        }
        EXPECT_EQ(seen.size(), 10u);  // both ends are reached
        // 0x7f000000 marks off the top 1/128 of the range, so 2000 even draws land there about 15
        // times. The fixed seed makes the outcome the same on each run.
        EXPECT_GT(highest, 0x7f000000u) << "draws reach the top of the rand() range";
        EXPECT_EQ(Random::intInRange(5, 5, s), 5);
        // With the bounds the wrong way round, the first argument comes back.
        EXPECT_EQ(Random::intInRange(9, 3, s), 9);
    }
}

// --- image headers ---

TEST(ImageTest, SizeComesFromThePngOrJpegHeader) {
    ScratchDir dir;
    // The 1628 bytes fit the largest picture, 37 x 11 with four channels; the two others read only
    // the beginning of the buffer.
    std::vector<unsigned char> px(37 * 11 * 4, 200);
    ASSERT_TRUE(stbi_write_png(dir.file("a.png").c_str(), 37, 11, 4, px.data(), 37 * 4));
    ASSERT_TRUE(stbi_write_jpg(dir.file("b.jpg").c_str(), 11, 37, 3, px.data(), 90));
    // The extension does not decide: a PNG named .jpg is still read.
    ASSERT_TRUE(stbi_write_png(dir.file("c.jpg").c_str(), 5, 6, 4, px.data(), 5 * 4));

    struct Case {
        std::string file;
        bool ok;
        int w, h;
    };
    const Case cases[] = {
        {dir.file("a.png"), true, 37, 11},
        {dir.file("b.jpg"), true, 11, 37},
        {dir.file("c.jpg"), true, 5, 6},
        {dir.file("missing.png"), false, -1, -1},
        {dir.write("text.png", "not an image at all"), false, -1, -1},
        {dir.write("short.png", "\x89PNG\r\n\x1a\n"), false, -1, -1},
        {dir.write("empty.jpg", ""), false, -1, -1},
        {"", false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Both sizes start at -1 so that a failed read can be seen to leave them alone: the
        // failing cases expect -1 back.
        int w = -1, h = -1;
        EXPECT_EQ(eng::Image::sizeOf(c.file, w, h), c.ok);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

}  // namespace
