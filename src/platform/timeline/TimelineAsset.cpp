/*
 * Turns timeline JSON into TimelineAsset objects and answers what their curves and clips hold at a
 * given time. The loader registered here parses a file and hands it to fromJson, which reads the
 * tracks one by one with readTrack and gives up at the first error, so a partly read asset is not
 * returned. Reading puts curve keys and signals in time order, and sample depends on that order.
 * Along the way the latest time seen in any track is gathered as the default duration.
 */
#include "platform/timeline/TimelineAsset.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numeric>
#include <sstream>
#include <unordered_set>

#include "platform/app/Log.h"
#include "platform/core/JsonText.h"
#include "platform/scene/Resources.h"

namespace hp {

using json = nlohmann::json;

namespace {

// These overloads let the sample template blend every curve type by one name. Rotations need
// Slerp, as mixing their components linearly would not keep unit length.
Vector3 mixValue(const Vector3& a, const Vector3& b, float t) {
    return glm::mix(a, b, t);
}
Quaternion mixValue(const Quaternion& a, const Quaternion& b, float t) {
    return Slerp(a, b, t);
}
float mixValue(float a, float b, float t) {
    return a + (b - a) * t;
}

// Leaves out unchanged when it returns false.
bool readVec3(const json& v, Vector3& out) {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        return false;
    out = Vector3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    return true;
}

// A missing key gives false just like a negative or non-numeric one, so a caller with an optional
// key must check for its presence first.
bool readTime(const json& j, const char* key, double& out) {
    if (!j.contains(key) || !j[key].is_number() || j[key].get<double>() < 0.0) return false;
    out = j[key].get<double>();
    return true;
}

// Sorts a curve by time, keeping the file order of equal times.
template <class V>
void sortCurve(TimelineCurve<V>& c) {
    // Times and values are parallel arrays, so an index list is sorted and both are rebuilt from
    // it. Times {2, 0, 2} give the order {1, 0, 2}.
    std::vector<size_t> order(c.times.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return c.times[a] < c.times[b]; });
    TimelineCurve<V> sorted;
    for (size_t i : order) {
        sorted.times.push_back(c.times[i]);
        sorted.values.push_back(c.values[i]);
    }
    c = std::move(sorted);
}

// Reads one track; false with an error (naming the track) when it is malformed.
bool readTrack(const json& tj, size_t index, TimelineTrack& track, double& latest, std::string& error) {
    if (!tj.is_object() || !tj.contains("name") || !tj["name"].is_string() ||
        tj["name"].get<std::string>().empty()) {
        error = fmt::format("tracks[{}] needs a \"name\"", index);
        return false;
    }
    track.name = tj["name"].get<std::string>();
    const std::string where = "track '" + track.name + "'";
    // value() falls back to the default only when the key is missing. A value that is not a string
    // throws a json::exception, which fromJson catches. A missing type ends up in the unknown type
    // error below.
    const std::string type = tj.value("type", std::string());
    if (type == "activation") {
        track.type = TimelineTrackType::Activation;
        // Missing clips count as none, which is allowed: activeAt is then false at every time and
        // the object stays hidden during playback.
        const json& clips = tj.contains("clips") ? tj["clips"] : json::array();
        if (!clips.is_array()) {
            error = where + ": \"clips\" must be an array";
            return false;
        }
        for (const json& cj : clips) {
            TimelineActivationClip c;
            // Clips of zero length are refused, but overlapping clips are accepted, since activeAt
            // needs only one that matches.
            if (!cj.is_object() || !readTime(cj, "start", c.start) || !readTime(cj, "end", c.end) ||
                !(c.start < c.end)) {
                error = where + ": a clip needs \"start\" < \"end\" (seconds, >= 0)";
                return false;
            }
            latest = std::max(latest, c.end);
            track.clips.push_back(c);
        }
        const std::string post = tj.value("postPlayback", std::string("Revert"));
        if (post == "Active") {
            track.postPlayback = ActivationPostPlayback::Active;
        } else if (post == "Inactive") {
            track.postPlayback = ActivationPostPlayback::Inactive;
        } else if (post == "Revert") {
            track.postPlayback = ActivationPostPlayback::Revert;
        } else if (post == "LeaveAsIs") {
            track.postPlayback = ActivationPostPlayback::LeaveAsIs;
        } else {
            error = where + ": unknown postPlayback '" + post + "' (Active, Inactive, Revert, LeaveAsIs)";
            return false;
        }
    } else if (type == "transform" || type == "camera") {
        track.type = type == "camera" ? TimelineTrackType::Camera : TimelineTrackType::Transform;
        const std::string space = tj.value("space", std::string("world"));
        if (space != "world" && space != "local") {
            error = where + ": \"space\" must be \"world\" or \"local\"";
            return false;
        }
        track.localSpace = space == "local";
        const json& keys = tj.contains("keys") ? tj["keys"] : json::array();
        if (!keys.is_array()) {
            error = where + ": \"keys\" must be an array";
            return false;
        }
        // Each key may hold any mix of the three values, and each value goes to its own curve.
        // With keys at 0, 1 and 2 where the middle one has no position, the position blends
        // straight from 0 to 2.
        for (const json& kj : keys) {
            double t = 0.0;
            if (!kj.is_object() || !readTime(kj, "time", t)) {
                error = where + ": a key needs a \"time\" (seconds, >= 0)";
                return false;
            }
            Vector3 v;
            if (kj.contains("position")) {
                if (!readVec3(kj["position"], v)) {
                    error = where + ": \"position\" must be [x, y, z]";
                    return false;
                }
                track.position.times.push_back(t);
                track.position.values.push_back(v);
            }
            if (kj.contains("rotation")) {
                if (!readVec3(kj["rotation"], v)) {
                    error = where + ": \"rotation\" must be Euler degrees [x, y, z]";
                    return false;
                }
                track.rotation.times.push_back(t);
                // Converted once here, so sampling blends orientations and not the separate
                // angles.
                track.rotation.values.push_back(Euler(v));
            }
            // Also read for transform tracks, but the director applies it only for camera tracks.
            if (kj.contains("fieldOfView")) {
                if (!kj["fieldOfView"].is_number()) {
                    error = where + ": \"fieldOfView\" must be a number (degrees)";
                    return false;
                }
                track.fieldOfView.times.push_back(t);
                track.fieldOfView.values.push_back(kj["fieldOfView"].get<float>());
            }
            // Counts the key's time even if the key holds no values, so an empty key can lengthen
            // the timeline.
            latest = std::max(latest, t);
        }
        sortCurve(track.position);
        sortCurve(track.rotation);
        sortCurve(track.fieldOfView);
    } else if (type == "signal") {
        track.type = TimelineTrackType::Signal;
        const json& signals = tj.contains("signals") ? tj["signals"] : json::array();
        if (!signals.is_array()) {
            error = where + ": \"signals\" must be an array";
            return false;
        }
        for (const json& sj : signals) {
            TimelineSignal s;
            if (!sj.is_object() || !readTime(sj, "time", s.time) || !sj.contains("name") ||
                !sj["name"].is_string()) {
                error = where + ": a signal needs a \"time\" and a \"name\"";
                return false;
            }
            s.name = sj["name"].get<std::string>();
            latest = std::max(latest, s.time);
            track.signals.push_back(std::move(s));
        }
        std::stable_sort(track.signals.begin(), track.signals.end(),
                         [](const TimelineSignal& a, const TimelineSignal& b) { return a.time < b.time; });
    } else {
        error = where + ": unknown type '" + type + "' (activation, transform, camera, signal)";
        return false;
    }
    return true;
}

// Opens `file`, while `path` supplies the asset's fallback name, its stored path and the log text.
// A file that cannot be opened reads as empty text and is reported as invalid JSON. Returns null
// after any error.
std::shared_ptr<const void> loadTimelineFile(const std::string& file, const std::string& path) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    json j = parseJsonText(text.str(), &why);
    std::vector<std::string> errors;
    std::shared_ptr<const TimelineAsset> asset;
    if (j.is_discarded())
        errors.push_back("not valid JSON: " + why);
    else
        asset = TimelineAsset::fromJson(j, std::filesystem::path(path).filename().string(), path, errors);
    for (const std::string& e : errors) log::Error("timeline '{}' ({}): {}", path, file, e);
    return asset;
}

// The variable exists only so that its initializer runs and registers the loader during static
// initialization.
[[maybe_unused]] const bool timelineLoaderRegistered = [] {
    ResourceCache::registerLoader<TimelineAsset>({".timeline.json", ".json"}, loadTimelineFile);
    return true;
}();

}  // namespace

// Needs at least one key and times in ascending order. Times before the first key or after the
// last take that key's value, so curves are not extrapolated.
template <class V>
V TimelineCurve<V>::sample(double t) const {
    if (t <= times.front()) return values.front();
    if (t >= times.back()) return values.back();
    // Finds the first key later than t; the checks above ensure that it has a neighbour on each
    // side. For times {0, 2, 4} and t = 3, i is 2 and f is 0.5. Two keys at the same time make a
    // hard cut: for {0, 1, 1, 2} and t = 1, i is 3, so the second of the equal keys applies.
    size_t i = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    // times[i - 1] <= t < times[i]
    double span = times[i] - times[i - 1];
    float f = span > 0.0 ? static_cast<float>((t - times[i - 1]) / span) : 1.0f;
    return mixValue(values[i - 1], values[i], f);
}
// The body of sample is visible only in this source file, so each value type used elsewhere must
// be instantiated here. A new type also needs a mixValue overload.
template struct TimelineCurve<Vector3>;
template struct TimelineCurve<Quaternion>;
template struct TimelineCurve<float>;

// Clips include their start but not their end: with clips 0 to 2 and 2 to 4, only the second is on
// at 2. holdingEnd also keeps a clip on at exactly its end, so an object shown up to the last
// moment stays visible when the director holds there.
bool TimelineTrack::activeAt(double t, bool holdingEnd) const {
    for (const TimelineActivationClip& c : clips)
        if (t >= c.start && (t < c.end || (holdingEnd && t == c.end))) return true;
    return false;
}

// The pointer refers into this asset and must not outlive it. Names are unique in an asset built
// by fromJson, so the first match is the only one.
const TimelineTrack* TimelineAsset::findTrack(const std::string& trackName) const {
    for (const TimelineTrack& t : tracks_)
        if (t.name == trackName) return &t;
    return nullptr;
}

std::shared_ptr<TimelineAsset> TimelineAsset::fromJson(const json& j, const std::string& name,
                                                       const std::string& path,
                                                       std::vector<std::string>& errors) {
    // A value of the wrong JSON type (a number where a name belongs) surfaces as a json::exception
    // from the accessors; it refuses the asset like any other error.
    try {
        return fromJsonChecked(j, name, path, errors);
    } catch (const json::exception& ex) {
        errors.push_back(std::string("a value has the wrong type: ") + ex.what());
        return nullptr;
    }
}

// Adds one message to errors and returns null at the first problem. A JSON type mismatch can leave
// here as an exception, so call it through fromJson.
std::shared_ptr<TimelineAsset> TimelineAsset::fromJsonChecked(const json& j, const std::string& name,
                                                              const std::string& path,
                                                              std::vector<std::string>& errors) {
    if (!j.is_object()) {
        errors.push_back("a timeline must be a JSON object");
        return nullptr;
    }
    // The key is optional; only a different value is refused.
    if (j.contains("kind") && j["kind"] != "timeline") {
        errors.push_back("\"kind\" must be \"timeline\"");
        return nullptr;
    }
    auto asset = std::make_shared<TimelineAsset>();
    asset->name_ = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : name;
    asset->path_ = path;
    const json& tracks = j.contains("tracks") ? j["tracks"] : json::array();
    if (!tracks.is_array()) {
        errors.push_back("\"tracks\" must be an array");
        return nullptr;
    }
    double latest = 0.0;
    std::unordered_set<std::string> names;
    for (size_t i = 0; i < tracks.size(); ++i) {
        TimelineTrack track;
        std::string error;
        if (!readTrack(tracks[i], i, track, latest, error)) {
            errors.push_back(error);
            return nullptr;
        }
        // Bindings refer to tracks by name, so two tracks of one name could not be bound
        // separately.
        if (!names.insert(track.name).second) {
            errors.push_back("duplicate track '" + track.name + "'");
            return nullptr;
        }
        asset->tracks_.push_back(std::move(track));
    }
    asset->duration_ = latest;
    // A given duration replaces the computed one, whether longer or shorter. With the last key at
    // 4, a duration of 6 leaves two seconds in which the curves keep their last values. Without
    // the key, a timeline that has no tracks lasts 0 seconds.
    if (j.contains("duration")) {
        if (!readTime(j, "duration", asset->duration_)) {
            errors.push_back("\"duration\" must be a number of seconds >= 0");
            return nullptr;
        }
    }
    return asset;
}

// Logs a failure itself, so a caller such as PlayableDirector::Play only has to test for null.
std::shared_ptr<const TimelineAsset> TimelineAsset::Load(const std::string& path) {
    auto asset = Resources::Load<TimelineAsset>(path);
    if (!asset) log::Error("TimelineAsset: timeline '{}' is missing or invalid", path);
    return asset;
}

}  // namespace hp
