#include <gtest/gtest.h>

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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        Device::setLanguage(c.given);
        EXPECT_EQ(Device::language(), c.expected);
    }
}

TEST_F(DeviceTest, TheClockFollowsTheWallUntilPinnedAndMovesOnlyWhenTold) {
    std::int64_t wall = Device::unixTime();
    EXPECT_GT(wall, 1600000000);  // a real clock, not zero

    Device::setUnixTime(1400000000);
    EXPECT_EQ(Device::unixTime(), 1400000000);
    EXPECT_EQ(Device::unixTime(), 1400000000);
    Device::advanceUnixTime(6);
    EXPECT_EQ(Device::unixTime(), 1400000006);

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

    Device::setUnixTime(5);
    Device::reset();
    EXPECT_TRUE(Device::openedURLs().empty());
    EXPECT_FALSE(Device::quitRequested());
    EXPECT_GT(Device::unixTime(), 5);
}

TEST(RandomTest, ASeedPinsEveryDraw) {
    auto draws = [] {
        std::vector<double> d;
        for (int i = 0; i < 50; ++i) {
            d.push_back(Random::intInRange(20, 29));
            d.push_back(Random::unit());
        }
        return d;
    };
    Random::seed(42);
    auto a = draws();
    Random::seed(42);
    EXPECT_EQ(draws(), a);
    Random::seed(43);
    EXPECT_NE(draws(), a);
}

TEST(RandomTest, DrawsStayInsideTheirRange) {
    Random::seed(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::intInRange(20, 29);
        ASSERT_GE(v, 20);
        ASSERT_LE(v, 29);
        seen.insert(v);
        float u = Random::unit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
    EXPECT_EQ(seen.size(), 10u);  // both ends are reached
    EXPECT_EQ(Random::intInRange(5, 5), 5);
    EXPECT_EQ(Random::intInRange(9, 3), 9);
}

// --- image headers ---

TEST(ImageTest, SizeComesFromThePngOrJpegHeader) {
    ScratchDir dir;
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
        int w = -1, h = -1;
        EXPECT_EQ(eng::Image::sizeOf(c.file, w, h), c.ok);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

}  // namespace
