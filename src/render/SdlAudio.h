#pragma once
// The engine's AudioBackend over an SDL audio device: voices are mixed in SDL's audio callback (float
// stereo), each clip resampled to the device rate by its pitch, mono clips sent to both ears and
// channels past the first two left out. The engine's audio system stays the authority on what plays (it
// starts, stops, pauses and updates voices from the main thread); the mixer only reads sample data it
// shares with the clips.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"

namespace hp::render {

/// The voices being played and their mix (no device of its own; not thread-safe: SdlAudioBackend holds
/// the device lock around every call).
class AudioMixer {
public:
    /// Adds a voice at the start of its clip; a voice without a clip is ignored.
    void start(const AudioVoice& voice);
    /// Removes a voice; unknown ids are ignored.
    void stop(uint64_t id);
    void setPaused(uint64_t id, bool paused);
    /// The voice's volume (0..1) and pitch (speed multiplier; the sign is ignored).
    void update(uint64_t id, float volume, float pitch);
    /// Mixes the next `frames` stereo frames at `rate` frames per second into `out` (interleaved
    /// left/right, overwritten, clamped to -1..1). Non-looping voices that reach their end are dropped.
    void mix(float* out, int frames, int rate);
    size_t voiceCount() const { return voices_.size(); }

private:
    struct Voice {
        uint64_t id;
        std::shared_ptr<const AudioClipData> clip;
        double position = 0.0;  // in clip frames
        float volume = 1.0f, pitch = 1.0f;
        bool loop = false, paused = false;
    };
    std::vector<Voice> voices_;
};

class SdlAudioBackend final : public AudioBackend {
public:
    /// Opens the default output device; nullptr (with `why` set) when SDL has no audio driver or
    /// device, in which case the game simply stays silent.
    static std::unique_ptr<SdlAudioBackend> open(std::string* why = nullptr);
    ~SdlAudioBackend() override;

    void start(const AudioVoice& voice) override;
    void stop(uint64_t id) override;
    void setPaused(uint64_t id, bool paused) override;
    void update(uint64_t id, float volume, float pitch) override;

    /// Voices the mixer holds now (finished one-shots drop out by themselves).
    size_t voiceCount() const;
    /// Frames per second of the device.
    int sampleRate() const { return rate_; }

private:
    SdlAudioBackend(uint32_t device, int rate);
    static void callback(void* self, uint8_t* stream, int bytes);

    uint32_t device_ = 0;
    int rate_ = 44100;
    AudioMixer mixer_;  // guarded by the device lock
};

}  // namespace hp::render
