// `hallpass --screenshot`: the program itself opens its window on the display, runs to the moment
// asked for on a fixed clock and writes the frame; each picture is checked for what must be in it.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "render/RenderFixture.h"

namespace hp {
namespace {

class ProgramScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        std::string tmpl = (std::filesystem::temp_directory_path() / "hp-shots-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // Runs hallpass (or `program`) with `args` (paths and words of our own only) writing `name`;
    // returns the picture.
    ImageData shoot(const std::string& name, const std::string& args, const char* program = HP_HALLPASS_BIN) {
        std::string file = dir_ + "/" + name;
        // Under the sanitizers the child's exit code must not depend on what the X and GL libraries it
        // loads and unloads keep at exit (the in-process window tests check our own code for leaks).
        std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 '") + program + "' --screenshot '" + file +
                          "' " + args + " > '" + dir_ + "/out.txt' 2>&1";
        int rc = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd << "\n" << output();
        std::string error;
        auto img = LoadImageFile(file, &error);
        EXPECT_TRUE(img) << error << "\n" << output();
        return img.value_or(ImageData{});
    }
    std::string output() {
        std::ifstream in(dir_ + "/out.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool notBlank(const ImageData& img) {
        return img.width == 1280 && img.height == 720 &&
               test::RenderFixture::coloursAround(img, 640, 360, 300) >= 4;
    }
    // Share of the picture's pixels within 0.05 of `c` on every channel.
    static float share(const ImageData& img, const Color& c) {
        size_t n = 0;
        for (size_t i = 0; i + 3 < img.rgba.size(); i += 4)
            if (std::abs(img.rgba[i] / 255.0f - c.r) < 0.05f &&
                std::abs(img.rgba[i + 1] / 255.0f - c.g) < 0.05f &&
                std::abs(img.rgba[i + 2] / 255.0f - c.b) < 0.05f)
                ++n;
        return img.rgba.empty() ? 0.0f : static_cast<float>(n) / static_cast<float>(img.rgba.size() / 4);
    }
    std::string dir_;
};

TEST_F(ProgramScreenshotTest, FirstScreenGameplayAndWinPanel) {
    // The first scene of the build list: the start-up screen's loading display, and after it has
    // counted to 100 % the main menu it opens, with its buttons.
    ImageData splash = shoot("splash.png", "--after 0.5");
    EXPECT_TRUE(notBlank(splash));
    ImageData menu = shoot("menu.png", "--after 3");
    EXPECT_TRUE(notBlank(menu));
    EXPECT_NE(splash.rgba, menu.rgba) << "the main menu replaced the loading display";
    EXPECT_LT(share(splash, Color(0.2f, 0.45f, 0.8f, 1.0f)), 0.005f) << "no menu buttons while loading";
    // Eight blue buttons of 160-260 x 56-64 px make about a tenth of the picture, and the lower half of
    // each face is its plain colour (a highlight lies over the upper part, a lip along the bottom);
    // Play is green.
    EXPECT_GT(share(menu, Color(0.2f, 0.45f, 0.8f, 1.0f)), 0.035f) << "the menu's blue buttons";
    EXPECT_GT(share(menu, Color(0.15f, 0.6f, 0.25f, 1.0f)), 0.005f) << "the green Play button";

    std::string root = HP_SOURCE_ROOT;
    ImageData play = shoot("play.png", "--script '" + root + "/tests/render/data/teacher.hps' --after 0.5");
    EXPECT_TRUE(notBlank(play));
    ImageData win = shoot("win.png", "--script '" + root + "/content/demo/activity0.hps'");
    EXPECT_TRUE(notBlank(win));
    Rect all(0, 0, 1280, 720);
    // Behind the win panel's 60 % black the whole picture is dim.
    EXPECT_LT(test::RenderFixture::brightness(win, all), 0.6f * test::RenderFixture::brightness(play, all));

    // The same run gives the same picture.
    ImageData again = shoot("play2.png", "--script '" + root + "/tests/render/data/teacher.hps' --after 0.5");
    EXPECT_EQ(play.rgba, again.rgba);
}

TEST_F(ProgramScreenshotTest, AScreenshotWithoutADisplayIsRefused) {
    std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY '") + HP_HALLPASS_BIN +
                      "' --screenshot '" + dir_ + "/x.png' --scene Demo > /dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/x.png"));
}

TEST_F(ProgramScreenshotTest, TheCrowdSandboxShowsItsAgentsAndTheirPanel) {
    ImageData crowd = shoot("crowd.png", "--after 20 --citizens 40 --seed 2", HP_HIVEWALK_BIN);
    ASSERT_FALSE(crowd.rgba.empty());
    EXPECT_TRUE(notBlank(crowd));
    EXPECT_GT(share(crowd, {0.361f, 0.553f, 0.302f, 1.0f}), 0.2f) << "the lit ground is in view";
    // Agents are small and coloured by what they do: count the strongly coloured pixels that are not
    // ground (obstacles are grey) in a stretch of the world beside the panel (top-left origin here).
    size_t agentPixels = 0;
    std::set<int> agentColours;
    for (int y = 220; y < 520; ++y)
        for (int x = 640; x < 1000; ++x) {
            const uint8_t* p = &crowd.rgba[(static_cast<size_t>(y) * crowd.width + x) * 4];
            float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
            bool notGround =
                std::max({std::abs(r - 0.361f), std::abs(g - 0.553f), std::abs(b - 0.302f)}) > 0.15f;
            if (notGround && std::max({r, g, b}) - std::min({r, g, b}) > 0.3f) {
                ++agentPixels;
                agentColours.insert((p[0] >> 5) << 6 | (p[1] >> 5) << 3 | (p[2] >> 5));
            }
        }
    EXPECT_GT(agentPixels, 100u) << "agents are drawn on the ground";
    EXPECT_GE(agentColours.size(), 3u) << "in more than one colour";
    EXPECT_LT(test::RenderFixture::brightness(crowd, {20, 120, 360, 560}),
              test::RenderFixture::brightness(crowd, {700, 200, 300, 300}))
        << "the status panel is darker than the world beside it";
    EXPECT_NE(output().find("screenshot:"), std::string::npos) << output();
}

}  // namespace

}  // namespace hp
