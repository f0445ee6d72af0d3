#pragma once
// PlayableDirector: plays a TimelineAsset (timeline/TimelineAsset.h) on the scene, binding each track
// by name to an object; SignalReceiver: turns a timeline's signals into event lists.
//
// Scene form:
//   {"type": "PlayableDirector", "playableAsset": "Cutscenes/Level1", "playOnAwake": false,
//    "extrapolationMode": "None", "bindings": [{"track": "Door", "target": {"ref": "door"}}],
//    "stopped": [EVENT, ...]}
//   {"type": "SignalReceiver", "reactions": [{"signal": "End", "reaction": [EVENT, ...]}]}
//
// Playback. Play() starts the asset from initialTime; the director is then evaluated once per frame in
// the engine's animation step (after the Animators: Engine.h, step 4) while it is Playing and enabled on
// an active object: its time advances by the scaled frame time (UnscaledGameTime: the real frame time;
// Manual: only by writing `time` and calling Evaluate), then, at the new time,
//   1. every track writes its bound object: activation tracks show it inside their clips and hide it
//      outside; transform and camera tracks set its position and rotation (camera tracks also the
//      fieldOfView of the first component on the object that has a writable `fieldOfView`);
//   2. signals whose time lies in the window from the previous time (excluded) to the new time
//      (included) are sent, in time order: those of a bound signal track to the SignalReceivers on its
//      object, those of an unbound one to the SignalReceivers on the director's own object. The first
//      window after Play() or after writing `time` includes its start.
// Reaching the duration: None ends playback — the tracks are evaluated at the duration (a clip ending
// there is already off), the last signals are sent, every activation track applies its postPlayback
// (Revert: the object's active flag from before Play), the state becomes Paused, time 0, and `stopped`
// fires. Hold stays Playing at the duration with clips that end there still on. Loop wraps around,
// sending the signals of both ends of the window.
// Writing `time` jumps there; the next evaluation runs from it, so a time written a tenth of a second
// before the end still plays the last moments (their signals, the hiding of objects whose clips end at
// the end). Pause() keeps what the timeline wrote; Stop() ends as at the end, without evaluating.
// Hiding or disabling the director stops it the same way, without firing `stopped`.
// A track without a binding, or whose object is gone, is skipped (logged once per Play). A missing or
// invalid asset is logged and nothing plays.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/GameObject.h"
#include "platform/timeline/TimelineAsset.h"

namespace hp {

enum class DirectorWrapMode { Hold = 0, Loop = 1, None = 2 };
enum class PlayState { Paused = 0, Playing = 1 };
enum class DirectorUpdateMode { GameTime = 1, UnscaledGameTime = 2, Manual = 3 };

/// One binding: the object a track of the asset drives.
struct TimelineBinding {
    std::string track;
    Ref<GameObject> target;
};

/// A signal name and the calls it makes.
struct SignalReaction {
    std::string signal;
    EventList reaction;
};

/// Receives the signals sent to its object by a playing director: fires the reactions whose signal
/// matches, in list order.
class SignalReceiver final : public Component {
public:
    std::vector<SignalReaction> reactions;
    /// Fires every reaction named `signal` (also callable from event lists and scripts).
    void Receive(const std::string& signal);
};

class PlayableDirector final : public Component {
public:
    // ---- settings (scene fields) ----
    std::string playableAsset;  ///< resource path of the timeline played by Play()
    bool playOnAwake = true;    ///< Play() when the component awakes
    DirectorWrapMode extrapolationMode = DirectorWrapMode::None;
    DirectorUpdateMode timeUpdateMode = DirectorUpdateMode::GameTime;
    double initialTime = 0.0;  ///< seconds at which Play() starts
    std::vector<TimelineBinding> bindings;
    EventList played;   ///< after Play()
    EventList paused;   ///< after Pause()
    EventList stopped;  ///< when playback ends (Stop(), or the end with None)

    // ---- control ----
    /// Starts `playableAsset` from initialTime (restarting when already playing); logged and nothing
    /// plays when the asset is missing.
    void Play();
    /// Makes `asset` the played asset (playableAsset = its path) and plays it from the start; null stops.
    void Play(std::shared_ptr<const TimelineAsset> asset);
    /// Loads the timeline at `assetPath` and plays it as above.
    void Play(const std::string& assetPath);
    /// Ends playback (postPlayback applied, time 0, `stopped` fires); nothing when not playing.
    void Stop();
    /// Holds playback where it is (state Paused; `paused` fires).
    void Pause();
    /// Continues a paused playback.
    void Resume();
    /// Writes every track at the current time now (no signals, time unchanged).
    void Evaluate();

    // ---- state ----
    /// Seconds into the asset.
    double time() const { return time_; }
    /// Jumps to `t` seconds (clamped to >= 0); see the header comment.
    void setTime(double t);
    /// The played asset's duration in seconds (0 without one).
    double duration();
    PlayState state() const { return state_; }
    /// The asset played (or to be played: `playableAsset` loaded); null when none.
    std::shared_ptr<const TimelineAsset> asset();

    // ---- bindings ----
    /// Binds `track` to `target` (null removes the binding), replacing an earlier one.
    void SetGenericBinding(const std::string& track, GameObject* target);
    /// The object bound to `track`, or nullptr.
    GameObject* GetGenericBinding(const std::string& track) const;

    // ---- engine ----
    /// The frame's evaluation by `dt` seconds of the director's clock (the timeline system calls it).
    void tick(float dt);
    void Awake() override;
    void OnDisable() override;

private:
    struct Activation {
        size_t track;
        ObjectId target;
        bool activeBefore;
    };

    void start();
    void endPlayback(bool fireStopped);
    // Writes the tracks at time t; false when a callback restarted or stopped playback meanwhile.
    bool evaluateTracks(double t, bool holdingEnd);
    bool sendSignals(double from, double to, bool includeFrom);
    GameObject* boundObject(const TimelineTrack& track);

    std::shared_ptr<const TimelineAsset> asset_;
    std::string assetPath_;  // the path asset_ was loaded from
    bool playing_ = false;   // a playback exists (Playing or Paused)
    PlayState state_ = PlayState::Paused;
    double time_ = 0.0;
    bool jumped_ = false;      // the next window includes its start
    uint32_t generation_ = 0;  // changes at every start and end of playback
    std::vector<Activation> activations_;
    std::vector<std::string> warned_;
};

}  // namespace hp
