// Audio sources: playback time, one-shots, the play record and clips loaded from files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/scene/Resources.h"
#include "platform/time/Time.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

/// Counts what reaches the backend.
struct AudioTestBackend : AudioBackend {
    // The counters belong to the test body, so they must outlive every start and stop call made on
    // this backend.
    int *started, *stopped;
    AudioTestBackend(int* s, int* t) : started(s), stopped(t) {}
    void start(const AudioVoice&) override { ++*started; }
    void stop(uint64_t) override { ++*stopped; }
    void setPaused(uint64_t, bool) override {}
};

class AudioTest : public test::EngineFixture {
protected:
    // Makes a new object on each call and turns playOnAwake off, so the record holds only what a
    // test plays itself. Called without a clip, it leaves the source with an empty one.
    AudioSource& source(const std::string& name, AudioClip clip = {}) {
        auto& s = GameObject::Create(name).AddComponent<AudioSource>();
        s.playOnAwake = false;
        s.clip = std::move(clip);
        return s;
    }
    const std::vector<AudioPlayRecord>& played() { return AudioSystem::current()->played(); }

    // A mono 16-bit WAV of `frames` sample frames at `rate` Hz under resources/.
    void writeWav(const std::string& relative, uint32_t rate, uint32_t frames) {
        // Two zero bytes per frame, so the sound is silent; the tests look only at its length. For
        // 2000 frames at 8000 Hz this is 4000 bytes and 0.25 s.
        std::string data(frames * 2, '\0');
        // RIFF numbers are stored low byte first. Shifting the value gives that order on a host of
        // either byte order.
        auto u32 = [](uint32_t v) {
            return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        };
        auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
        // PCM format, one channel, the rate, bytes per second, bytes per frame and bits per
        // sample: 16 bytes in all. At 8000 Hz the byte rate is 16000.
        std::string fmt = u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16);
        // The RIFF size counts what follows the size field itself: 4 for "WAVE", 8 for each chunk
        // header, then both chunk bodies. For 2000 frames that is 4 + 8 + 16 + 8 + 4000 = 4036.
        std::string bytes = "RIFF" + u32(static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size())) +
                            "WAVE" + "fmt " + u32(static_cast<uint32_t>(fmt.size())) + fmt + "data" +
                            u32(static_cast<uint32_t>(data.size())) + data;
        writeFile(relative, bytes);
    }
    void writeFile(const std::string& relative, const std::string& bytes) {
        std::filesystem::path p = std::filesystem::path(engine().root()) / "resources" / relative;
        std::filesystem::create_directories(p.parent_path());
        // Binary mode keeps the bytes as given, and the temporary stream closes at the end of this
        // statement, so a clip can be loaded right after the call.
        std::ofstream(p, std::ios::binary) << bytes;
    }
};

TEST_F(AudioTest, PlaysForTheClipLengthInRealTimeThenStops) {
    AudioSource& s = source("Jingle", AudioClip::tone("win", 440, 0.5f));
    Time::setTimeScale(0.00001f);  // behind the win panel: audio keeps real time
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    ASSERT_EQ(played().size(), 1u);
    EXPECT_EQ(played()[0].clip, "win");
    EXPECT_EQ(played()[0].sourceName, "Jingle");
    EXPECT_FALSE(played()[0].oneShot);

    frames(29);  // 29/60 s
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 29.0 / 60.0, 1e-5);
    frames(1);  // 30/60 s: the whole clip has played
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0f);

    s.loop = true;
    s.Play();
    // 1.2 s less two clip lengths of 0.5 s leaves the 0.2 s expected below.
    frames(72);  // 1.2 s: once round and 0.2 s into the next
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.2, 1e-4);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    frames(60);
    s.UnPause();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.2, 1e-4);
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    // One record per Play call: looping, pausing and unpausing add none.
    EXPECT_EQ(played().size(), 2u);
}

TEST_F(AudioTest, OneShotsAreRecordedWithoutTouchingTheClip) {
    int started = 0, stopped = 0;
    AudioSystem::current()->setBackend(std::make_unique<AudioTestBackend>(&started, &stopped));
    AudioSource& s = source("Player", AudioClip::tone("hum", 100, 2.0f));
    s.setVolume(0.5f);
    // The recorded volume is the source's volume times the one-shot's own: 0.5 * 0.5 = 0.25.
    s.PlayOneShot(AudioClip::tone("hit", 880, 0.1f), 0.5f);
    s.PlayOneShot(AudioClip{});  // refused
    // isPlaying speaks for the source's own clip, so a running one-shot does not count.
    EXPECT_FALSE(s.isPlaying());
    ASSERT_EQ(played().size(), 1u);
    EXPECT_EQ(played()[0].clip, "hit");
    EXPECT_TRUE(played()[0].oneShot);
    EXPECT_FLOAT_EQ(played()[0].volume, 0.25f);
    EXPECT_TRUE(logged("PlayOneShot was called with an empty clip"));

    s.mute = true;
    s.Play();
    EXPECT_EQ(played().back().volume, 0.0f);  // muted sounds are still recorded
    frames(6);                                // 0.1 s
    // The one-shot and the muted Play both reach the backend; the refused empty clip does not.
    EXPECT_EQ(started, 2);
    EXPECT_EQ(stopped, 1);  // the one-shot ended; the clip plays on
    // Destroy only marks the object. flushPending removes it without running a frame, so the
    // second stop comes from the removal and not from time passing.
    Destroy(s.gameObject());
    engine().flushPending();
    EXPECT_EQ(stopped, 2);  // a removed source stops
}

TEST_F(AudioTest, DisabledSourcesDoNotPlayAndEnablingPlaysOnAwake) {
    AudioSource& s = source("Splash", AudioClip::tone("splash", 300, 1.0f));
    s.setEnabled(false);
    s.Play();
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(logged("Can not play a disabled audio source"));

    // Set while the source is still disabled, so that enabling it is what starts the clip.
    s.playOnAwake = true;
    s.setEnabled(true);
    EXPECT_TRUE(s.isPlaying());
    s.gameObject().SetActive(false);  // hiding stops it
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(played().size(), 1u);
}

TEST_F(AudioTest, ClipsLoadFromResourcesAndBadFilesGiveEmptyClips) {
    writeWav("Sounds/click.wav", 8000, 2000);  // 0.25 s
    writeFile("Sounds/beep.clip.json", R"({"frequency": 440, "seconds": 0.75})");
    writeFile("Sounds/broken.wav", "RIFF\x10\0\0\0WAVEfmt \x10\0\0");
    writeFile("Sounds/odd.clip.json", R"({"frequency": "high"})");

    // Paths are given without a file ending, and the clip's name is the last part of the path.
    AudioClip click("Sounds/click");
    EXPECT_EQ(click.name(), "click");
    EXPECT_FLOAT_EQ(click.length(), 0.25f);
    EXPECT_FLOAT_EQ(AudioClip("Sounds/beep").length(), 0.75f);
    // A bad header, a field of the wrong type, a missing file and a path that climbs out of the
    // folder must all end the same way: no data and zero length.
    for (const char* bad : {"Sounds/broken", "Sounds/odd", "Sounds/missing", "../escape"}) {
        SCOPED_TRACE(bad);
        AudioClip c(bad);
        EXPECT_EQ(c.data(), nullptr);
        EXPECT_EQ(c.length(), 0.0f);
    }

    AudioSource& s = source("Button", click);
    s.Play();
    source("Other", AudioClip("Sounds/missing")).Play();  // nothing to play: not recorded
    ASSERT_EQ(played().size(), 1u);
    EXPECT_EQ(played()[0].clip, "click");
    // 14/60 is about 0.233 s, just short of the clip's 0.25 s.
    frames(14);
    EXPECT_TRUE(s.isPlaying());
    frames(1);  // 15/60 = 0.25 s
    EXPECT_FALSE(s.isPlaying());
}

}  // namespace
}  // namespace hp
