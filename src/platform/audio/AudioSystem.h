#pragma once
// The audio system: one per engine (engine system order 600). It advances playing sources in real
// time, records every play for tests and headless runs, and hands the sounds to an AudioBackend. The
// default backend plays nothing; the window installs a device backend (setBackend) when it has one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace hp {

class AudioSource;

/// One Play or PlayOneShot, as recorded.
struct AudioPlayRecord {
    std::string clip;        ///< the clip's name
    ObjectId source;         ///< the AudioSource (reads as none once it is destroyed)
    std::string sourceName;  ///< the source's object name at the time of the call
    double time = 0.0;       ///< real seconds since the engine started (Time::realtimeSinceStartup)
    bool oneShot = false;
    float volume = 1.0f;  ///< effective: source volume x one-shot scale x listener volume, 0 when muted
    float pitch = 1.0f;
    bool loop = false;
};

/// A sound handed to the backend.
struct AudioVoice {
    uint64_t id = 0;                            ///< unique per start, never 0
    std::shared_ptr<const AudioClipData> clip;  ///< never null
    float volume = 1.0f;                        ///< effective, 0..1
    float pitch = 1.0f;                         ///< speed multiplier, >= 0
    bool loop = false;
};

/// Where sounds go. Every call comes from the main thread, in frame order.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// A voice starts from the beginning of its clip.
    virtual void start(const AudioVoice& voice) = 0;
    /// A voice ends (stopped, finished or its source gone); its id is not used again.
    virtual void stop(uint64_t id) = 0;
    /// A voice is held or continues.
    virtual void setPaused(uint64_t id, bool paused) = 0;
    /// Once per frame for every started voice still playing: its current volume and pitch.
    virtual void update(uint64_t /*id*/, float /*volume*/, float /*pitch*/) {}
};

/// Plays nothing (headless runs, no device).
class NullAudioBackend final : public AudioBackend {
public:
    void start(const AudioVoice&) override {}
    void stop(uint64_t) override {}
    void setPaused(uint64_t, bool) override {}
};

class AudioSystem final : public EngineSystem {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    /// The current engine's audio system, or nullptr without an engine.
    static AudioSystem* current();

    /// Every Play and PlayOneShot since the engine started (or clearPlayed), in call order.
    const std::vector<AudioPlayRecord>& played() const { return played_; }
    void clearPlayed() { played_.clear(); }
    /// Replaces the backend (nullptr = the null backend); sounds already playing are not moved over.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }

    float listenerVolume() const { return listenerVolume_; }
    void setListenerVolume(float v);
    bool listenerPaused() const { return listenerPaused_; }
    void setListenerPaused(bool v) { listenerPaused_ = v; }

    void beforeUpdate() override;

    // Used by AudioSource.
    void play(AudioSource& source);
    void playOneShot(AudioSource& source, const AudioClip& clip, float volumeScale);
    void stop(AudioSource& source);
    void setPaused(AudioSource& source, bool paused);

private:
    struct Voice {
        uint64_t id;
        ObjectId source;
        std::shared_ptr<const AudioClipData> clip;
        double time = 0.0;
        float volumeScale = 1.0f;
        bool oneShot = false;
    };
    float effectiveVolume(const AudioSource& s, float scale) const;
    void record(AudioSource& s, const AudioClipData& clip, bool oneShot, float volume);
    void endVoice(size_t index);

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<AudioPlayRecord> played_;
    std::vector<Voice> voices_;
    uint64_t nextVoice_ = 1;
    float listenerVolume_ = 1.0f;
    bool listenerPaused_ = false;
};

}  // namespace hp
