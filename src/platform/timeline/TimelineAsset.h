#pragma once
// TimelineAsset: a cutscene as data — named tracks over a span of seconds, played by a
// PlayableDirector (timeline/PlayableDirector.h), which binds each track name to a scene object.
//
// Timeline file, "<path>.timeline.json" or "<path>.json" under resources/ (then content/), loaded with
// Resources::Load<TimelineAsset>(path):
// {
//   "kind": "timeline",                 optional; "timeline" when present
//   "duration": 12.0,                   optional; default: the latest clip end, key or signal time
//   "tracks": [
//     {"name": "Door", "type": "activation",
//      "clips": [{"start": 0.0, "end": 12.0}],         the bound object is active inside a clip
//      "postPlayback": "Revert"},                      Active | Inactive | Revert (default) | LeaveAsIs
//     {"name": "Teacher", "type": "transform", "space": "world",      world (default) | local
//      "keys": [{"time": 0, "position": [0, 0, 0], "rotation": [0, 90, 0]},      Euler degrees
//               {"time": 2, "position": [0, 0, 4]}]},
//     {"name": "Cam", "type": "camera",                                a transform track that also
//      "keys": [{"time": 0, "position": [0, 2, -5], "fieldOfView": 60}]},    keys a field of view
//     {"name": "Cues", "type": "signal", "signals": [{"time": 11.95, "name": "End"}]}
//   ]
// }
// Times are seconds from the start (>= 0). Activation clips span [start, end) (start < end). Each key
// may give any of position, rotation, fieldOfView; every channel interpolates linearly (rotations by
// slerp) between the keys that give it and holds its first / last value outside them. A signal track
// sends its signals to SignalReceiver components (PlayableDirector.h). Track names must be unique.
// Errors: a file that is not JSON or has a malformed track is refused (logged with the file and the
// track, the load returns nullptr).

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Math.h"

namespace hp {

enum class TimelineTrackType { Activation, Transform, Camera, Signal };
enum class ActivationPostPlayback { Active, Inactive, Revert, LeaveAsIs };

/// Values of one channel at increasing times (seconds).
template <class V>
struct TimelineCurve {
    std::vector<double> times;
    std::vector<V> values;
    bool empty() const { return times.empty(); }
    /// The value at time t: linear between the surrounding keys, the first / last one outside them.
    /// Must not be called on an empty curve.
    V sample(double t) const;
};

struct TimelineActivationClip {
    double start = 0.0;
    double end = 0.0;
};

struct TimelineSignal {
    double time = 0.0;
    std::string name;
};

struct TimelineTrack {
    std::string name;
    TimelineTrackType type = TimelineTrackType::Activation;
    // activation
    std::vector<TimelineActivationClip> clips;
    ActivationPostPlayback postPlayback = ActivationPostPlayback::Revert;
    // transform and camera
    bool localSpace = false;
    TimelineCurve<Vector3> position;
    TimelineCurve<Quaternion> rotation;
    TimelineCurve<float> fieldOfView;
    // signal
    std::vector<TimelineSignal> signals;

    /// True when time t falls inside an activation clip ([start, end)); `holdingEnd` also counts a clip
    /// ending at exactly t (a director holding the last frame).
    bool activeAt(double t, bool holdingEnd) const;
};

class TimelineAsset {
public:
    const std::string& name() const { return name_; }
    /// Resource path it was loaded from (empty for one built in code).
    const std::string& path() const { return path_; }
    /// Seconds.
    double duration() const { return duration_; }
    const std::vector<TimelineTrack>& tracks() const { return tracks_; }
    /// The track with this name, or nullptr.
    const TimelineTrack* findTrack(const std::string& trackName) const;

    /// Builds an asset from the file form above; nullptr when refused, every problem appended to
    /// `errors`. `name` is used when the JSON has none.
    static std::shared_ptr<TimelineAsset> fromJson(const nlohmann::json& j, const std::string& name,
                                                   const std::string& path, std::vector<std::string>& errors);
    /// A timeline by resource path (cached); nullptr, with an error line, when missing or invalid.
    static std::shared_ptr<const TimelineAsset> Load(const std::string& path);

private:
    static std::shared_ptr<TimelineAsset> fromJsonChecked(const nlohmann::json& j, const std::string& name,
                                                          const std::string& path,
                                                          std::vector<std::string>& errors);
    std::string name_;
    std::string path_;
    double duration_ = 0.0;
    std::vector<TimelineTrack> tracks_;
};

}  // namespace hp
