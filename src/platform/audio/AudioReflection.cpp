// Reflection of the audio components under their engine-model names (`GameManager.BtnClickSound.isPlaying`,
// `call PlayerDamage.playdamage.Play()`).

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Reflect.h"
#include "platform/ui/AccessorField.h"

namespace hp {

// AudioSource befriends this so its stored volume and pitch can be registered as fields.
struct AudioReflection {
    // A static member rather than a free function, because the friendship that opens the private
    // fields is granted to this struct.
    static bool registerAll();
};

// Returns true merely so that the call can initialise a constant.
bool AudioReflection::registerAll() {
    // name and length have getters and no setters; reading either may load the clip's data.
    HP_REFLECT(AudioClip)
        .field("path", &AudioClip::path)
        .property("name", [](AudioClip& c) { return c.name(); })
        .property("length", [](AudioClip& c) { return c.length(); });
    HP_REFLECT(AudioSource)
        .field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("mute", &AudioSource::mute)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .property("isPlaying", [](AudioSource& s) { return s.isPlaying(); })
        .property("time", [](AudioSource& s) { return s.time(); })
        .op("Play", &AudioSource::Play)
        .op("Stop", &AudioSource::Stop)
        .op("Pause", &AudioSource::Pause)
        .op("UnPause", &AudioSource::UnPause);
    // The setter given here is setVolume, so a value of 1.5 written through it is stored as 1.
    // Pitch below works the same way with its own range.
    accessorField<AudioSource>(
        "volume", &AudioSource::volume_, [](AudioSource& s) { return s.volume(); },
        [](AudioSource& s, float v) { s.setVolume(v); });
    accessorField<AudioSource>(
        "pitch", &AudioSource::pitch_, [](AudioSource& s) { return s.pitch(); },
        [](AudioSource& s, float v) { s.setPitch(v); });
    // Static properties, reached without a listener instance, since the values belong to the audio
    // system.
    HP_REFLECT(AudioListener)
        .staticProperty(
            "volume", [] { return AudioListener::volume(); }, [](float v) { AudioListener::setVolume(v); })
        .staticProperty(
            "pause", [] { return AudioListener::pause(); }, [](bool v) { AudioListener::setPause(v); });
    return true;
}

// Runs the registration during static initialisation.
[[maybe_unused]] static const bool g_audioReflected = AudioReflection::registerAll();

}  // namespace hp
