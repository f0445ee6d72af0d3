#pragma once
// A seeded engine on a fixed clock with a real window (1280x720) on the X display. A test that cannot
// get a window (no X server, no OpenGL 3.3) is skipped with the reason, never failed. Pictures are
// taken with Window::capture; pixel helpers read them with the engine's screen convention (origin at
// the bottom-left, y up).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/Engine.h"
#include "platform/image/ImageData.h"
#include "platform/script/ScriptRunner.h"
#include "platform/ui/UiTypes.h"
#include "render/Window.h"

namespace hp::test {

class RenderFixture : public ::testing::Test {
public:
    /// Why no X display is available (set by the test main); empty when one is.
    static void setNoDisplayReason(std::string why) { noDisplay() = std::move(why); }

    /// RGBA of the pixel at (x, y), bottom-left origin; clamped to the picture.
    static Color pixel(const ImageData& img, float x, float y) {
        int ix = std::clamp(static_cast<int>(x), 0, img.width - 1);
        int iy = std::clamp(img.height - 1 - static_cast<int>(y), 0, img.height - 1);
        const uint8_t* p = &img.rgba[(static_cast<size_t>(iy) * img.width + ix) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f};
    }
    /// Distinct colours (quantised to 5 bits per channel) in a square of `half` pixels around (x, y).
    static size_t coloursAround(const ImageData& img, float x, float y, int half) {
        std::set<int> seen;
        for (int dy = -half; dy <= half; ++dy)
            for (int dx = -half; dx <= half; ++dx) {
                Color c = pixel(img, x + dx, y + dy);
                seen.insert((int(c.r * 31) << 10) | (int(c.g * 31) << 5) | int(c.b * 31));
            }
        return seen.size();
    }
    /// Mean brightness (0..1) of a rectangle, bottom-left origin, sampled every 4 pixels.
    static float brightness(const ImageData& img, const Rect& r) {
        double sum = 0.0;
        int n = 0;
        for (float y = r.yMin(); y < r.yMax(); y += 4)
            for (float x = r.xMin(); x < r.xMax(); x += 4) {
                Color c = pixel(img, x, y);
                sum += (c.r + c.g + c.b) / 3.0;
                ++n;
            }
        return n ? static_cast<float>(sum / n) : 0.0f;
    }
    /// Writes a picture when HP_RENDER_SHOTS names a folder (how the README's pictures are made).
    static void keep(const ImageData& img, const std::string& name) {
        if (const char* dir = std::getenv("HP_RENDER_SHOTS"); dir && *dir)
            WritePng(std::string(dir) + "/" + name, img);
    }

protected:
    /// Folder holding content/ and resources/; empty makes a fresh empty one.
    virtual std::string rootFolder() { return {}; }

    void SetUp() override {
        if (!noDisplay().empty()) GTEST_SKIP() << "no X display: " << noDisplay();
        std::string root = rootFolder();
        if (root.empty()) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "hp-render-root-XXXXXX").string();
            ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
            tempRoot_ = root = tmpl;
        }
        EngineOptions options;
        options.root = root;
        options.headless = true;
        options.seed = 1;
        engine_ = std::make_unique<Engine>(std::move(options));
        std::string error;
        render::WindowOptions wo;
        wo.audio = false;
        wo.vsync = false;
        window_ = render::Window::open(*engine_, wo, &error);
        if (!window_) GTEST_SKIP() << "no window: " << error;
    }

    void TearDown() override {
        window_.reset();
        engine_.reset();
        if (!tempRoot_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(tempRoot_, ec);
        }
    }

    Engine& engine() { return *engine_; }
    render::Window& window() { return *window_; }
    void frames(int n) { engine_->frames(n); }
    void advance(double seconds) { engine_->advance(seconds); }
    /// Runs automation-script lines on this engine; every expectation in them must pass.
    void script(const std::string& text) {
        std::ostringstream out;
        ScriptRunner runner(*engine_, out);
        runner.runText(text, "test");
        ASSERT_EQ(runner.failed(), 0) << out.str();
    }

private:
    static std::string& noDisplay() {
        static std::string why;
        return why;
    }
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<render::Window> window_;
    std::string tempRoot_;
};

/// The window on the game's own content (the source tree's content/ and resources/).
class GameRenderFixture : public RenderFixture {
protected:
    std::string rootFolder() override { return HP_SOURCE_ROOT; }
};

}  // namespace hp::test
