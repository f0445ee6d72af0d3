#pragma once
// Audio clips: the sound data (AudioClipData, an asset loaded by path or generated) and the AudioClip
// value that components hold in fields.
//
// Files: `Resources::Load<AudioClipData>(path)` reads resources/<path>.wav (PCM 8/16/24/32-bit or
// 32-bit float, any channel count up to 8) or resources/<path>.clip.json, a generated tone written as
// {"frequency": 440, "seconds": 0.25} (frequency in Hz, seconds 0..600). A file that cannot be read
// gives no asset.
//
// An AudioClip names its data by resource path; the data is loaded the first time it is needed (and
// again when the path changes). Scene files write it as {"path": "Sounds/click"}. Generated clips
// (AudioClip::tone) carry their data and no path.

#include <memory>
#include <string>
#include <vector>

namespace hp {

struct AudioClipData {
    std::string name;       ///< the path's last element, or the generated clip's name
    float length = 0.0f;    ///< seconds
    int frequency = 22050;  ///< sample frames per second
    int channels = 1;
    std::vector<float> samples;  ///< interleaved, -1..1
};

class AudioClip {
public:
    /// Generated tones longer than this are cut to it (seconds).
    static constexpr float kMaxToneSeconds = 600.0f;

    std::string path;  ///< resource path of the data; empty for generated clips

    AudioClip() = default;
    /// A clip by resource path (loaded on first use).
    explicit AudioClip(std::string resourcePath) : path(std::move(resourcePath)) {}
    /// A sine tone: `frequency` Hz, `seconds` long (negative or NaN = 0, cut to kMaxToneSeconds), at
    /// `sampleRate` frames per second (values < 1 count as 22050), amplitude 0.5.
    static AudioClip tone(std::string name, float frequency, float seconds, int sampleRate = 22050);
    /// A clip holding given data (nullptr = empty clip).
    static AudioClip fromData(std::shared_ptr<const AudioClipData> data);

    /// The sound data; nullptr when the clip is empty or its file is missing or unreadable (logged once
    /// per path). Needs a running engine to load by path.
    std::shared_ptr<const AudioClipData> data() const;
    /// True when the clip has no data and no path.
    bool empty() const { return path.empty() && !data_; }
    /// The data's name; without data, the path's last element (empty for an empty clip).
    std::string name() const;
    /// Seconds; 0 without data.
    float length() const;
    /// Same path, and for generated clips the same data.
    bool operator==(const AudioClip& o) const {
        return path == o.path && (!path.empty() || data_ == o.data_);
    }

private:
    mutable std::shared_ptr<const AudioClipData> data_;
    mutable std::string loadedPath_;
    mutable bool loaded_ = false;
};

namespace audio {
/// Reads a WAV file's bytes; nullptr when they are not a supported WAV.
std::shared_ptr<AudioClipData> parseWav(const std::string& bytes, const std::string& name);
}  // namespace audio

}  // namespace hp
