/*
 * Feeds one SDL output device from a software mixer. open() brings up SDL audio and the device,
 * and the constructor makes the object the callback's target before it unpauses playback. From
 * then on SDL's audio thread pulls blocks of frames through callback(), while the public methods
 * edit the same voice list under the device lock. The destructor goes the other way: pause, clear
 * the target, then close the device and the subsystem.
 */
#include "render/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace hp::render {

namespace {

// The one open backend, the mixer's target (not owned); set and cleared under the device lock, so the
// device can be opened before the backend object exists.
SdlAudioBackend* g_backend = nullptr;

// Holds the device lock for a scope (the mixer runs on SDL's audio thread).
class DeviceLock {
public:
    explicit DeviceLock(uint32_t device) : device_(device) { SDL_LockAudioDevice(device_); }
    ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    uint32_t device_;
};

}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open(std::string* why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why) *why = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioBackend::callback;
    // With no allowed changes SDL converts to the hardware's format itself, so the callback can
    // rely on float stereo. The device starts paused.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        if (why) *why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend(dev, have.freq));
}

SdlAudioBackend::SdlAudioBackend(uint32_t device, int rate)
    : device_(device), rate_(rate > 0 ? rate : 44100) {
    {
        // The lock ends before playback is unpaused, so the first block already finds its mixer.
        DeviceLock lock(device_);
        g_backend = this;
    }
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudioBackend::~SdlAudioBackend() {
    SDL_PauseAudioDevice(device_, 1);
    {
        DeviceLock lock(device_);
        g_backend = nullptr;
    }
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::callback(void*, uint8_t* stream, int bytes) {
    auto* out = reinterpret_cast<float*>(stream);
    // A stereo float frame takes 8 bytes, so a block of 8192 bytes is 1024 frames.
    int frames = bytes / static_cast<int>(2 * sizeof(float));
    // No DeviceLock here: SDL already holds the device lock while it runs the callback.
    if (g_backend)
        g_backend->mixer_.mix(out, frames, g_backend->rate_);
    else
        std::fill(out, out + frames * 2, 0.0f);
}

void SdlAudioBackend::start(const AudioVoice& voice) {
    DeviceLock lock(device_);
    mixer_.start(voice);
}

void SdlAudioBackend::stop(uint64_t id) {
    DeviceLock lock(device_);
    mixer_.stop(id);
}

void SdlAudioBackend::setPaused(uint64_t id, bool paused) {
    DeviceLock lock(device_);
    mixer_.setPaused(id, paused);
}

void SdlAudioBackend::update(uint64_t id, float volume, float pitch) {
    DeviceLock lock(device_);
    mixer_.update(id, volume, pitch);
}

size_t SdlAudioBackend::voiceCount() const {
    DeviceLock lock(device_);
    return mixer_.voiceCount();
}

// ---- mixer ----

void AudioMixer::start(const AudioVoice& voice) {
    // Ids are not checked for duplicates; stop, setPaused and update act on every voice that
    // matches.
    if (!voice.clip) return;
    voices_.push_back({voice.id, voice.clip, 0.0, voice.volume, voice.pitch, voice.loop, false});
}

void AudioMixer::stop(uint64_t id) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == id; });
}

void AudioMixer::setPaused(uint64_t id, bool paused) {
    for (Voice& v : voices_)
        if (v.id == id) v.paused = paused;
}

void AudioMixer::update(uint64_t id, float volume, float pitch) {
    for (Voice& v : voices_)
        if (v.id == id) v.volume = volume, v.pitch = pitch;
}

void AudioMixer::mix(float* out, int frames, int rate) {
    std::fill(out, out + frames * 2, 0.0f);
    auto clipFrames = [](const Voice& v) {
        int ch = std::max(v.clip->channels, 1);
        // Integer division leaves out an incomplete last frame, so the reads in the loop below
        // stay inside the samples.
        return static_cast<double>(v.clip->samples.size() / static_cast<size_t>(ch));
    };
    for (Voice& v : voices_) {
        double length = clipFrames(v);
        if (v.paused || length <= 0.0) continue;
        const auto& s = v.clip->samples;
        auto ch = static_cast<size_t>(std::max(v.clip->channels, 1));
        // Clip frames to advance per output frame: a 22050 Hz clip at pitch 1 on a 44100 Hz device
        // steps 0.5, so each clip frame is used twice. There is no interpolation.
        double step = static_cast<double>(v.clip->frequency) / std::max(rate, 1) * std::fabs(v.pitch);
        for (int f = 0; f < frames && v.position < length; ++f) {
            size_t i = static_cast<size_t>(v.position) * ch;
            float left = s[i];
            float right = ch > 1 ? s[i + 1] : left;  // mono to both ears; channels past two are left out
            out[f * 2] += left * v.volume;
            out[f * 2 + 1] += right * v.volume;
            v.position += step;
            // The remainder carries the overshoot into the next pass: length 100 and position
            // 100.5 continue at 0.5.
            if (v.position >= length && v.loop) v.position = std::fmod(v.position, length);
        }
    }
    // A non-looping voice with an empty clip also goes here, since 0 >= 0.
    std::erase_if(voices_, [&](const Voice& v) { return !v.loop && v.position >= clipFrames(v); });
    // Clamped only after all voices are summed: 0.8 + 0.7 becomes 1.0.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace hp::render
