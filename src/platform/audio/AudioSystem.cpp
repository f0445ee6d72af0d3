/*
 * Keeps one list of sounding voices for the engine and passes their starts, pauses, volume changes
 * and ends to the backend. Play and one-shot calls append a voice, start it on the backend and log
 * a record; beforeUpdate then moves the voices forward once per frame and drops finished ones.
 * Clip state is held twice, in the voice and in the source's private fields, so a method that
 * changes one has to bring the other along.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"

namespace hp {

HP_ENGINE_SYSTEM(AudioSystem, 600);

namespace {
// A clip counts as finished this close to its end (frame times do not add up exactly).
constexpr double kEndTolerance = 1e-6;
}  // namespace

AudioSystem::AudioSystem(Engine& engine) : engine_(engine), backend_(std::make_unique<NullAudioBackend>()) {}

AudioSystem::~AudioSystem() {
    for (const Voice& v : voices_) backend_->stop(v.id);
}

AudioSystem* AudioSystem::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->system<AudioSystem>() : nullptr;
}

// The old backend is told to stop its voices while it still exists. The list voices_ is kept, so
// source state and end times carry on unchanged.
void AudioSystem::setBackend(std::unique_ptr<AudioBackend> backend) {
    for (const Voice& v : voices_) backend_->stop(v.id);
    backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
    // Sounds already playing go on silently: the new backend never heard of them.
}

void AudioSystem::setListenerVolume(float v) {
    listenerVolume_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

float AudioSystem::effectiveVolume(const AudioSource& s, float scale) const {
    if (s.mute) return 0.0f;
    return std::clamp(s.volume() * scale * listenerVolume_, 0.0f, 1.0f);
}

void AudioSystem::record(AudioSource& s, const AudioClipData& clip, bool oneShot, float volume) {
    AudioPlayRecord r;
    r.clip = clip.name;
    r.source = s.id();
    r.sourceName = s.gameObject().name();
    r.time = engine_.time().unscaledTime;
    r.oneShot = oneShot;
    r.volume = volume;
    r.pitch = s.pitch();
    r.loop = !oneShot && s.loop;
    played_.push_back(std::move(r));
}

void AudioSystem::endVoice(size_t index) {
    backend_->stop(voices_[index].id);
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(index));
}

void AudioSystem::play(AudioSource& source) {
    auto data = source.clip.data();
    if (!data) return;
    // A clip already sounding ends first, so a source has at most one clip voice. A voice_ of 0
    // matches nothing because ids start at 1.
    for (size_t i = 0; i < voices_.size(); ++i) {
        if (voices_[i].id == source.voice_) {
            endVoice(i);
            break;
        }
    }
    Voice v{nextVoice_++, source.id(), data};
    voices_.push_back(v);
    source.voice_ = v.id;
    source.playing_ = true;
    source.paused_ = false;
    source.time_ = 0.0;
    float volume = effectiveVolume(source, 1.0f);
    backend_->start({v.id, data, volume, std::fabs(source.pitch()), source.loop});
    record(source, *data, false, volume);
}

void AudioSystem::playOneShot(AudioSource& source, const AudioClip& clip, float volumeScale) {
    auto data = clip.data();
    if (!data) return;
    // A scale above 1 is let through, as effectiveVolume clamps the product: 0.5 x 3 x 1 becomes
    // 1.
    if (std::isnan(volumeScale) || volumeScale < 0.0f) volumeScale = 0.0f;
    Voice v{nextVoice_++, source.id(), data};
    v.oneShot = true;
    v.volumeScale = volumeScale;
    voices_.push_back(v);
    float volume = effectiveVolume(source, volumeScale);
    backend_->start({v.id, data, volume, std::fabs(source.pitch()), false});
    // A one-shot added to a paused source is held as well, since beforeUpdate does not advance it.
    if (source.paused_) backend_->setPaused(v.id, true);
    record(source, *data, true, volume);
}

void AudioSystem::stop(AudioSource& source) {
    // Walks backwards because endVoice erases by index, which shifts the later entries.
    for (size_t i = voices_.size(); i-- > 0;)
        if (voices_[i].source == source.id()) endVoice(i);
    source.voice_ = 0;
    source.playing_ = false;
    source.paused_ = false;
    source.time_ = 0.0;
}

void AudioSystem::setPaused(AudioSource& source, bool paused) {
    if (source.paused_ == paused) return;
    bool any = false;
    for (const Voice& v : voices_) {
        if (v.source == source.id()) {
            backend_->setPaused(v.id, paused);
            any = true;
        }
    }
    // The flag changes only if a voice was found, so pausing an idle source leaves no pause behind
    // for a later one-shot.
    if (any) source.paused_ = paused;
}

// The index moves on only when a voice stays, because endVoice pulls the next one into the same
// slot. A paused listener gives a dt of 0, so volumes still reach the backend while times stand
// still.
void AudioSystem::beforeUpdate() {
    double dt = listenerPaused_ ? 0.0 : std::max(0.0f, engine_.time().unscaledDeltaTime);
    for (size_t i = 0; i < voices_.size();) {
        Voice& v = voices_[i];
        auto* s = dynamic_cast<AudioSource*>(Object::resolve(v.source));
        if (!s) {
            endVoice(i);
            continue;
        }
        if (s->paused_) {
            ++i;
            continue;
        }
        float speed = std::fabs(s->pitch());
        v.time += dt * speed;
        double length = v.clip->length;
        if (v.time >= length - kEndTolerance) {
            if (!v.oneShot && s->loop && length > 0.0) {
                // Keeps the overshoot: a 2 s clip that reaches 2.5 s goes on at 0.5 s.
                v.time = std::fmod(v.time, length);
            } else {
                if (!v.oneShot) {
                    s->playing_ = false;
                    s->voice_ = 0;
                    s->time_ = 0.0;
                }
                endVoice(i);
                continue;
            }
        }
        if (!v.oneShot) s->time_ = v.time;
        backend_->update(v.id, effectiveVolume(*s, v.volumeScale), speed);
        ++i;
    }
}

}  // namespace hp
