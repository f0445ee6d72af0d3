// The 3D scene: the main camera's view, terrain, switched-off renderers, the per-pass measures, and the
// sound device seam.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/audio/AudioClip.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Visual.h"
#include "platform/time/Time.h"
#include "render/PassStats.h"
#include "render/RenderFixture.h"
#include "render/SceneRenderer.h"
#include "render/SdlAudio.h"

namespace hp {
namespace {

class SceneDrawingTest : public test::RenderFixture {
protected:
    MeshRenderer& box(const std::string& name, const Vector3& at, const Color& c) {
        GameObject& o = GameObject::Create(name);
        o.transform().setPosition(at);
        auto& r = o.AddComponent<MeshRenderer>();
        r.color = c;
        return r;
    }
    Camera& camera(const Vector3& at, const Vector3& lookAt, float depth = 0.0f) {
        GameObject& o = GameObject::Create("Camera");
        o.transform().setPosition(at);
        o.transform().LookAt(lookAt);
        Camera& c = o.AddComponent<Camera>();
        c.depth = depth;
        return c;
    }
    static bool reddish(const Color& c) { return c.r > c.g + 0.3f && c.r > c.b + 0.3f; }
    static bool greenish(const Color& c) { return c.g > c.r + 0.1f && c.g > c.b + 0.1f; }
};

// With HALLPASS_PASS_STATS set when the window opens, the scene's passes are measured.
class PassStatsTest : public SceneDrawingTest {
protected:
    void SetUp() override {
        ::setenv("HALLPASS_PASS_STATS", "1", 1);
        SceneDrawingTest::SetUp();
        ::unsetenv("HALLPASS_PASS_STATS");
    }
};

TEST_F(PassStatsTest, EachPassCountsTheSamplesItDrew) {
    box("Slab", {0, -0.5f, 0}, {0.6f, 0.6f, 0.6f, 1}).size = {20, 1, 20};
    box("Crate", {0, 0.5f, 0}, {0.8f, 0.3f, 0.3f, 1});
    camera({0, 2, -10}, {0, 1, 0});
    const int drawn = 30;
    for (int i = 0; i < drawn; ++i) window().drawFrame();
    render::PassStats& stats = window().scene().passStats();
    ASSERT_TRUE(stats.enabled());
    // The first 20 frames are left out, and a frame is read back at the end of the next one.
    EXPECT_EQ(stats.frames(), static_cast<uint64_t>(drawn - 20 - 1));
    auto row = [&](const std::string& name) {
        for (const auto& r : stats.rows())
            if (r.name == name) return r;
        ADD_FAILURE() << "no pass " << name;
        return render::PassStats::Row{};
    };
    EXPECT_EQ(row("clear").samples, 0.0);
    for (const char* pass : {"moving", "land", "sky"}) {
        EXPECT_GT(row(pass).samples, 1000.0) << pass;
        EXPECT_GT(row(pass).ms, 0.0) << pass;
    }
    // The shapes, the land behind them and the sky over it cover the picture about once each.
    double pixels = static_cast<double>(window().width()) * window().height();
    double covered = row("moving").samples + row("land").samples + row("sky").samples;
    EXPECT_GT(covered, 0.8 * pixels);
    EXPECT_LT(covered, 1.5 * pixels);
}

TEST_F(SceneDrawingTest, PassesAreNotMeasuredUnlessAskedFor) {
    box("Crate", {0, 0.5f, 0}, {0.8f, 0.3f, 0.3f, 1});
    camera({0, 3, -5}, {0, 0, 0});
    for (int i = 0; i < 25; ++i) window().drawFrame();
    EXPECT_FALSE(window().scene().passStats().enabled());
    EXPECT_TRUE(window().scene().passStats().rows().empty());
}

TEST_F(SceneDrawingTest, TheMainCameraIsTheViewpoint) {
    box("Red", {0, 0, 0}, {0.9f, 0.1f, 0.1f, 1});
    box("Blue", {20, 0, 0}, {0.1f, 0.1f, 0.9f, 1});
    camera({0, 0, -3}, {0, 0, 0});
    Camera& onBlue = camera({20, 0, -3}, {20, 0, 0}, 1.0f);  // the higher depth wins
    EXPECT_GT(pixel(window().capture(), 640, 360).b, 0.5f);
    onBlue.setEnabled(false);
    ImageData shot = window().capture();
    EXPECT_TRUE(reddish(pixel(shot, 640, 360)));
    // Left-handed world: +x is to the right of a camera looking down +z.
    box("Right", {1.5f, 0, 0}, {0.1f, 0.9f, 0.1f, 1});
    shot = window().capture();
    EXPECT_TRUE(greenish(pixel(shot, 640 + 330, 360)));
    EXPECT_FALSE(greenish(pixel(shot, 640 - 330, 360)));
}

TEST_F(SceneDrawingTest, TerrainIsDrawnAndSwitchedOffRenderersAreNot) {
    GameObject& land = GameObject::Create("Land");
    land.transform().setPosition({-50, -2, -50});
    Terrain& t = land.AddComponent<Terrain>();
    t.size = {100, 4, 100};
    t.resolution = 3;
    t.heights = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    camera({0, 10, -30}, {0, 0, 0});
    MeshRenderer& hidden = box("Hidden", {0, 5, -10}, {0.9f, 0.1f, 0.1f, 1});
    hidden.setEnabled(false);
    frames(1);
    ImageData shot = window().capture();
    EXPECT_TRUE(greenish(pixel(shot, 640, 250))) << "terrain below the horizon";
    auto p = window().lastView().toScreen({0, 5, -10}, 1280, 720);
    ASSERT_TRUE(p);
    EXPECT_FALSE(reddish(pixel(shot, p->x, p->y)));
    hidden.setEnabled(true);
    shot = window().capture();
    EXPECT_TRUE(reddish(pixel(shot, p->x, p->y)));

    // The terrain's mesh starts at its corner, 70 m from the view's centre, and still covers the
    // view: it must not be taken for a shape out of sight (the land under it looks nearly the same,
    // so the count tells).
    int withTerrain = window().sceneItemsDrawn();
    land.SetActive(false);
    window().capture();
    EXPECT_EQ(window().sceneItemsDrawn(), withTerrain - 1);
}

TEST_F(SceneDrawingTest, RunStopsAtTheGameTimeAskedForAndWritesTheFrame) {
    box("Red", {0, 0, 0}, {0.9f, 0.1f, 0.1f, 1});
    camera({0, 0, -3}, {0, 0, 0});
    std::string file = (std::filesystem::temp_directory_path() / "hp-run-shot.png").string();
    render::RunOptions ro;
    ro.fixedClock = true;
    ro.drawEveryFrame = false;
    ro.gameSeconds = 0.5;
    ro.screenshot = file;
    EXPECT_EQ(window().run(ro), 0);
    EXPECT_GE(engine().time().time, 0.5 - 1e-9);
    EXPECT_LT(engine().time().time, 0.5 + 1.0 / 60.0);
    auto img = LoadImageFile(file);
    ASSERT_TRUE(img);
    EXPECT_TRUE(reddish(pixel(*img, 640, 360)));
    std::filesystem::remove(file);

    // Behind a frozen time scale the game time never gets there: the run gives up a minute later.
    Time::setTimeScale(0.0f);
    double real = engine().time().unscaledTime;
    ro.screenshot.clear();
    ro.gameSeconds = engine().time().time + 1.0;
    EXPECT_EQ(window().run(ro), 0);
    EXPECT_NEAR(engine().time().unscaledTime - real, 61.0, 0.05);
    // A screenshot that cannot be written is an error, not a crash.
    ro.gameSeconds = engine().time().time;
    ro.screenshot = "/nonexistent-folder/x.png";
    EXPECT_EQ(window().run(ro), 1);
}

// The mixer behind the window's sound: voices start, pause and stop; the dummy driver stands in for a
// sound card so the test needs no device (and waits for nothing).
TEST(SdlAudioTest, VoicesStartPauseAndStop) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string why;
    auto backend = render::SdlAudioBackend::open(&why);
    unsetenv("SDL_AUDIODRIVER");
    if (!backend) GTEST_SKIP() << "no SDL audio: " << why;
    AudioClip tone = AudioClip::tone("beep", 440.0f, 1.0f);
    backend->start({1, tone.data(), 0.5f, 1.0f, false});
    backend->start({2, tone.data(), 0.5f, 1.0f, true});
    EXPECT_EQ(backend->voiceCount(), 2u);
    backend->setPaused(1, true);
    backend->update(2, 0.1f, 2.0f);
    backend->stop(1);
    EXPECT_EQ(backend->voiceCount(), 1u);
    backend->stop(2);
    backend->stop(99);  // unknown voices are ignored
    EXPECT_EQ(backend->voiceCount(), 0u);
    EXPECT_GT(backend->sampleRate(), 0);
}

std::shared_ptr<const AudioClipData> constantClip(int channels, std::vector<float> frame, int frames) {
    auto d = std::make_shared<AudioClipData>();
    d->name = "constant";
    d->frequency = 1000;
    d->channels = channels;
    for (int i = 0; i < frames; ++i) d->samples.insert(d->samples.end(), frame.begin(), frame.end());
    d->length = static_cast<float>(frames) / 1000.0f;
    return d;
}

TEST(AudioMixerTest, VoicesAreResampledMixedClampedAndDroppedAtTheirEnd) {
    render::AudioMixer mixer;
    std::vector<float> out(2 * 400);
    // Mono reaches both ears; a clip of 100 frames at the device rate lasts 100 frames.
    mixer.start({1, constantClip(1, {0.5f}, 100), 0.5f, 1.0f, false});
    mixer.mix(out.data(), 400, 1000);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 99], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 100], 0.0f);
    EXPECT_EQ(mixer.voiceCount(), 0u);

    // Pitch 2 plays twice as fast; a device at twice the clip's rate plays it at its own speed.
    mixer.start({2, constantClip(1, {0.5f}, 100), 1.0f, 2.0f, false});
    mixer.mix(out.data(), 400, 1000);
    EXPECT_FLOAT_EQ(out[2 * 49], 0.5f);
    EXPECT_FLOAT_EQ(out[2 * 50], 0.0f);
    mixer.start({3, constantClip(1, {0.5f}, 100), 1.0f, 1.0f, false});
    mixer.mix(out.data(), 400, 2000);
    EXPECT_FLOAT_EQ(out[2 * 199], 0.5f);
    EXPECT_FLOAT_EQ(out[2 * 200], 0.0f);

    // Stereo keeps its sides; voices add up and the sum is clamped.
    mixer.start({4, constantClip(2, {0.8f, -0.2f}, 100), 1.0f, 1.0f, false});
    mixer.start({5, constantClip(2, {0.8f, -0.2f}, 100), 1.0f, 1.0f, false});
    mixer.mix(out.data(), 400, 1000);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -0.4f);

    // A looping voice wraps around and stays; a paused one is silent and stays too.
    mixer.start({6, constantClip(1, {0.5f}, 100), 1.0f, 1.0f, true});
    mixer.mix(out.data(), 400, 1000);
    EXPECT_FLOAT_EQ(out[2 * 399], 0.5f);
    mixer.setPaused(6, true);
    mixer.mix(out.data(), 400, 1000);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_EQ(mixer.voiceCount(), 1u);
    mixer.setPaused(6, false);
    mixer.update(6, 0.2f, 1.0f);
    mixer.mix(out.data(), 400, 1000);
    EXPECT_FLOAT_EQ(out[0], 0.1f);
    mixer.stop(6);
    EXPECT_EQ(mixer.voiceCount(), 0u);
    mixer.start({7, nullptr, 1.0f, 1.0f, false});  // nothing to play
    EXPECT_EQ(mixer.voiceCount(), 0u);
}

}  // namespace
}  // namespace hp
