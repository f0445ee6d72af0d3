#pragma once
// Animation: the legacy clip player. It holds clips by name and plays one at a time, without a state
// machine; the playing clip's root motion moves the object's local transform (a ceiling fan's clip with
// an angularSpeed spins it). Advanced in the engine's animation step by the scaled frame time while the
// component is enabled on an active object.
//   - When enabled (on creation too), it plays `clip` if playAutomatically and `clip` is set.
//   - A clip that does not loop stops at its end (isPlaying turns false there); a looping one plays
//     until Stop.
//   - Disabling the component or hiding its object stops it.
// Unknown clip names are logged and nothing plays.

#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"

namespace hp {

class Animation final : public Component {
public:
    // ---- settings (scene fields) ----
    AnimationClip clip;                ///< the default clip (Play() without a name)
    std::vector<AnimationClip> clips;  ///< clips playable by name (`clip` is playable by its name too)
    bool playAutomatically = true;

    /// Plays the default clip from its start; false (logged) when none is set.
    bool Play();
    /// Plays the clip named `name` from its start, stopping the one playing; false (logged) when no
    /// clip has that name.
    bool Play(const std::string& name);
    /// Stops whatever plays (its time goes back to 0).
    void Stop();
    /// Stops `name` if it is the clip playing.
    void Stop(const std::string& name);
    bool isPlaying() const { return playing_.isValid(); }
    bool IsPlaying(const std::string& name) const { return playing_.isValid() && playing_.name == name; }
    /// Adds (or replaces) a playable clip under `newName`.
    void AddClip(const AnimationClip& c, const std::string& newName);
    /// The playable clip named `name`, or nullptr (valid until the clip list changes).
    const AnimationClip* GetClip(const std::string& name) const;
    int GetClipCount() const { return static_cast<int>(clips.size()); }
    /// Seconds into the playing clip (0 when stopped).
    float time() const { return time_; }

    // ---- engine ----
    /// Advances the playing clip by `dt` scaled seconds (the animation system calls it).
    void advance(float dt);
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    AnimationClip playing_;  // unset when stopped
    float time_ = 0.0f;
};

}  // namespace hp
