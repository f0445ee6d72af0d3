#pragma once
// AudioSource plays clips; AudioListener marks the scene's ears and holds the master volume.
//
// Playback time is real (unscaled) time: the time scale does not slow or stop sounds. A playing clip
// advances at the start of every frame (before Update) by the frame's real duration times |pitch|;
// a non-looping clip stops (isPlaying turns false) at the first frame start at which its played time
// reaches its length, a looping one wraps around. Every Play and PlayOneShot is recorded by the audio
// system (AudioSystem::played) and handed to its backend.
//
// Disabling the source or hiding its object stops it; enabling it with playOnAwake set plays its clip.
// Play on a disabled source or an inactive object does nothing but warn; Play with an empty clip does
// nothing.

#include <cstdint>

#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"

namespace hp {

class AudioSystem;

class AudioSource final : public Behaviour {
public:
    AudioClip clip;           ///< what Play plays
    bool loop = false;        ///< start over at the end
    bool mute = false;        ///< plays silently (still recorded, volume 0)
    bool playOnAwake = true;  ///< plays `clip` when the source is enabled

    /// 0..1 (setter clamps; NaN counts as 0).
    float volume() const { return volume_; }
    void setVolume(float v);
    /// Playback speed multiplier, -3..3 (setter clamps; NaN counts as 1); the sign is ignored.
    float pitch() const { return pitch_; }
    void setPitch(float v);

    /// Plays `clip` from its start (restarting it when already playing or paused).
    void Play();
    /// Stops the clip and every one-shot of this source; the time goes back to 0.
    void Stop();
    /// Holds the clip and the one-shots where they are (no effect when nothing plays).
    void Pause();
    /// Continues after Pause.
    void UnPause();
    /// Plays `oneShot` once on top of the clip at volume x volumeScale; leaves clip, time and
    /// isPlaying alone. An empty clip is refused with a warning.
    void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1.0f);

    /// The clip is playing (false while paused and once a non-looping clip has ended).
    bool isPlaying() const { return playing_ && !paused_; }
    /// Seconds played into the clip.
    float time() const { return static_cast<float>(time_); }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    friend struct AudioReflection;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool playing_ = false;
    bool paused_ = false;
    double time_ = 0.0;
    uint64_t voice_ = 0;  // backend voice of the clip, 0 = none
};

/// The scene's listener. The master volume and pause are per engine (AudioSystem) and read here.
class AudioListener final : public Behaviour {
public:
    /// Master volume 0..1 multiplied into every sound; 1 without an engine.
    static float volume();
    static void setVolume(float v);
    /// While true, no sound advances.
    static bool pause();
    static void setPause(bool v);
};

}  // namespace hp
