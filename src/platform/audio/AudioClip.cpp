/*
 * Turns sound files and generated tones into interleaved float samples, and loads them when a clip
 * first needs them. AudioClip::data() asks Resources for its path; the loader registered here
 * receives the file and either decodes it with audio::parseWav or builds a tone from a small JSON
 * description. Both ways end in a shared AudioClipData. A clip caches the outcome for its current
 * path, and name() and length() go through the same cache.
 */
#include "platform/audio/AudioClip.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonText.h"
#include "platform/scene/Resources.h"

namespace hp {

namespace {

std::string lastElement(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Assembles a little-endian value byte by byte, whatever the machine's own order: 44 AC 00 00
// gives 0xAC44 = 44100. The unsigned char casts stop bytes from 0x80 up from being sign-extended
// into the higher ones. The caller must make sure that four bytes exist at `at`.
uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                         << 8);
}

// One sample at byte offset `at` in -1..1.
float sampleAt(const std::string& b, size_t at, int bits, bool isFloat) {
    if (isFloat) {
        uint32_t u = le32(b, at);
        float f;
        std::memcpy(&f, &u, sizeof f);
        // Infinity and NaN become silence, so that they cannot spread through later mixing.
        return std::isfinite(f) ? std::fmax(-1.0f, std::fmin(1.0f, f)) : 0.0f;
    }
    switch (bits) {
        case 8:
            // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
            // gives about 0.992.
            return (static_cast<float>(static_cast<unsigned char>(b[at])) - 128.0f) / 128.0f;
        case 16:
            return static_cast<float>(static_cast<int16_t>(le16(b, at))) / 32768.0f;
        case 24: {
            uint32_t u = static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
                         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
                         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16;
            // Extends the sign of a 24-bit value by hand: 0xFFFFFF is 16777215, minus 16777216
            // gives -1.
            int32_t v = (u & 0x800000u) ? static_cast<int32_t>(u) - 0x1000000 : static_cast<int32_t>(u);
            return static_cast<float>(v) / 8388608.0f;
        }
        default:
            // Reached for 32-bit integers, as parseWav admits no other remaining width.
            return static_cast<float>(static_cast<int32_t>(le32(b, at))) / 2147483648.0f;
    }
}

std::shared_ptr<const void> loadClipFile(const std::string& file, const std::string& path) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    std::string name = lastElement(path);
    if (file.size() >= 10 && file.compare(file.size() - 10, 10, ".clip.json") == 0) {
        auto j = parseJsonText(bytes);
        if (j.is_discarded() || !j.is_object() || !j.contains("frequency") || !j["frequency"].is_number() ||
            !j.contains("seconds") || !j["seconds"].is_number()) {
            log::Error("audio clip '{}': expected {{\"frequency\": Hz, \"seconds\": s}}", path);
            return nullptr;
        }
        // A tone has no path, so data() returns the generated samples directly without another
        // resource load.
        return AudioClip::tone(name, j["frequency"].get<float>(), j["seconds"].get<float>()).data();
    }
    auto data = audio::parseWav(bytes, name);
    if (!data) log::Error("audio clip '{}': not a readable WAV file", path);
    return data;
}

// The comma expression lets a constant's initialiser make the registration call at start-up.
[[maybe_unused]] const bool g_clipLoader =
    (ResourceCache::registerLoader<AudioClipData>({".wav", ".clip.json"}, loadClipFile), true);

}  // namespace

namespace audio {

// Walks the chunks, collecting the format fields and the place of the sample data, and decodes
// after the walk. The two chunks may therefore come in either order, and unknown chunks are
// skipped.
std::shared_ptr<AudioClipData> parseWav(const std::string& b, const std::string& name) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return nullptr;
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t dataAt = 0, dataSize = 0;
    bool haveData = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = le32(b, at + 4);
        size_t body = at + 8;
        // Cannot wrap below zero, since the loop condition guarantees the eight header bytes. It
        // is the limit for the reads from this chunk.
        size_t avail = b.size() - body;
        if (b.compare(at, 4, "fmt ") == 0) {
            if (size < 16 || avail < 16) return nullptr;
            format = le16(b, body);
            channels = le16(b, body + 2);
            rate = le32(b, body + 4);
            bits = le16(b, body + 14);
            // The extensible form keeps the real format code in the first two bytes of its
            // sub-format field, at offset 24.
            if (format == 0xFFFE && size >= 26 && avail >= 26) format = le16(b, body + 24);  // extensible
        } else if (b.compare(at, 4, "data") == 0) {
            dataAt = body;
            dataSize = std::min<size_t>(size, avail);  // a cut-off file keeps what it has
            haveData = true;
        }
        // The chunk claims more than the file holds, so no further header can follow; stopping
        // here also keeps `at` inside the file.
        if (size > avail) break;
        // Chunks are padded to an even length: a body at 44 with size 5 puts the next header at
        // 50, not 49.
        at = body + size + (size & 1u);
    }
    bool isFloat = format == 3;
    // Format 1 is integer PCM and 3 is IEEE float. The lower bounds on channels and, below, on
    // bits keep the frame size from being zero in the division.
    if (!haveData || (format != 1 && !isFloat) || channels < 1 || channels > 8 || rate < 1 || rate > 384000)
        return nullptr;
    if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return nullptr;
    size_t frameBytes = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
    // An incomplete last frame is dropped: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2
    // frames. No data bytes at all give a valid clip of length 0.
    size_t frames = dataSize / frameBytes;
    auto clip = std::make_shared<AudioClipData>();
    clip->name = name;
    clip->channels = channels;
    clip->frequency = static_cast<int>(rate);
    clip->length = static_cast<float>(static_cast<double>(frames) / rate);
    clip->samples.resize(frames * static_cast<size_t>(channels));
    size_t step = static_cast<size_t>(bits / 8);
    for (size_t i = 0; i < clip->samples.size(); ++i)
        clip->samples[i] = sampleAt(b, dataAt + i * step, bits, isFloat);
    return clip;
}

}  // namespace audio

AudioClip AudioClip::tone(std::string name, float frequency, float seconds, int sampleRate) {
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(seconds > 0.0f)) seconds = 0.0f;
    seconds = std::fmin(seconds, kMaxToneSeconds);
    if (sampleRate < 1) sampleRate = 22050;
    auto data = std::make_shared<AudioClipData>();
    data->name = std::move(name);
    data->frequency = sampleRate;
    data->channels = 1;
    // Rounded to the nearest frame: 0.25 s at 22050 is 5512.5 and gives 5513 frames, while length
    // keeps the requested 0.25.
    size_t frames = static_cast<size_t>(std::llround(static_cast<double>(seconds) * sampleRate));
    data->length = seconds;
    data->samples.resize(frames);
    // Phase step per frame in radians, about 0.125 for 440 Hz at 22050. A non-finite frequency
    // gives step 0 and so silence. Double precision keeps the phase accurate over the millions of
    // frames in a long tone.
    double w = std::isfinite(frequency) ? 2.0 * 3.14159265358979 * frequency / sampleRate : 0.0;
    for (size_t i = 0; i < frames; ++i)
        data->samples[i] = static_cast<float>(0.5 * std::sin(w * static_cast<double>(i)));
    return fromData(std::move(data));
}

AudioClip AudioClip::fromData(std::shared_ptr<const AudioClipData> data) {
    AudioClip c;
    c.data_ = std::move(data);
    return c;
}

// Although const, this may load and update the mutable cache. The path is compared at each call
// because it is a public field that can change at any time.
std::shared_ptr<const AudioClipData> AudioClip::data() const {
    if (path.empty()) return data_;
    if (loaded_ && loadedPath_ == path) return data_;
    // Marked before the load so that a failure is remembered too; later calls with the same path
    // return nullptr without loading or logging again.
    loaded_ = true;
    loadedPath_ = path;
    // Without this, a failed load would leave the previous path's sound in place.
    data_ = nullptr;
    if (Engine::tryCurrent()) data_ = Resources::Load<AudioClipData>(path);
    if (!data_) log::Error("AudioClip: no clip '{}' in resources", path);
    return data_;
}

// May trigger the load, as length() may. If that fails, "Sounds/click" still yields "click".
std::string AudioClip::name() const {
    if (auto d = data()) return d->name;
    return lastElement(path);
}

float AudioClip::length() const {
    auto d = data();
    return d ? d->length : 0.0f;
}

}  // namespace hp
