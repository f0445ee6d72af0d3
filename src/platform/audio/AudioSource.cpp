/*
 * Forwards playback calls from the components to the current AudioSystem, which does the playing.
 * A source keeps its settings itself and checks them before handing itself over; the listener's
 * volume and pause live in the system. Without a system, playback calls and listener setters do
 * nothing.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Log.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"

namespace hp {

void AudioSource::setVolume(float v) {
    // NaN is tested first because std::clamp would let it through.
    volume_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

void AudioSource::setPitch(float v) {
    pitch_ = std::isnan(v) ? 1.0f : std::clamp(v, -3.0f, 3.0f);
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        log::Warning("Can not play a disabled audio source ('{}')", name());
        return;
    }
    if (AudioSystem* a = AudioSystem::current()) a->play(*this);
}

void AudioSource::Stop() {
    if (AudioSystem* a = AudioSystem::current()) a->stop(*this);
}

void AudioSource::Pause() {
    if (AudioSystem* a = AudioSystem::current()) a->setPaused(*this, true);
}

void AudioSource::UnPause() {
    if (AudioSystem* a = AudioSystem::current()) a->setPaused(*this, false);
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    // Tests for neither path nor data; a clip whose file is missing still passes.
    if (oneShot.empty()) {
        log::Warning("PlayOneShot was called with an empty clip ('{}')", name());
        return;
    }
    if (!isActiveAndEnabled()) {
        log::Warning("Can not play a disabled audio source ('{}')", name());
        return;
    }
    if (AudioSystem* a = AudioSystem::current()) a->playOneShot(*this, oneShot, volumeScale);
}

void AudioSource::OnEnable() {
    // A source without a clip stays quiet here instead of asking the system to play nothing.
    if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

float AudioListener::volume() {
    AudioSystem* a = AudioSystem::current();
    // With no system, full volume is reported, and pause() reports false.
    return a ? a->listenerVolume() : 1.0f;
}

void AudioListener::setVolume(float v) {
    if (AudioSystem* a = AudioSystem::current()) a->setListenerVolume(v);
}

bool AudioListener::pause() {
    AudioSystem* a = AudioSystem::current();
    return a && a->listenerPaused();
}

void AudioListener::setPause(bool v) {
    if (AudioSystem* a = AudioSystem::current()) a->setListenerPaused(v);
}

}  // namespace hp
