#pragma once
// AnimationClip: a named stretch of animation with a length, a loop flag and the root motion it
// carries. This engine animates no skeletons: a clip's only effect on the world is its root motion, a
// constant velocity and turn rate in the object's local frame, which moves the object that an Animator
// (anim/Animator.h) or a legacy Animation (anim/Animation.h) plays it on. Clips are plain values,
// copied freely; an unset clip has an empty name.
//
// Clip asset file, "<path>.clip.json" or "<path>.json" under resources/ (then content/):
//   {"kind": "clip", "name": "walk", "length": 1.0, "loop": true,
//    "forwardSpeed": 1.4, "velocity": [0, 0, 0], "angularSpeed": 0}
//   kind          optional; when present it must be "clip";
//   name          defaults to the last element of the resource path;
//   length        seconds at speed 1, > 0 (default 1);
//   loop          wraps around at its end (default false); a clip that does not loop holds its last
//                 frame after its end and carries no root motion there;
//   velocity      root motion in metres per second, local frame (x right, y up, z forward);
//   forwardSpeed  metres per second added to velocity.z (a walking clip's usual form);
//   angularSpeed  root turn in degrees per second about the local up axis (positive turns right).
// The same object form defines clips inline in controller files (anim/AnimatorController.h), and scene
// files write an AnimationClip field as {"name": ..., "length": ..., "loop": ..., "velocity": [...],
// "angularSpeed": ...}.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Math.h"

namespace hp {

struct AnimationClip {
    std::string name;           ///< clip name; empty = no clip
    float length = 1.0f;        ///< seconds at speed 1 (> 0)
    bool loop = false;          ///< wraps around at its end; otherwise holds its last frame
    Vector3 velocity{0.0f};     ///< root motion, metres per second in the local frame
    float angularSpeed = 0.0f;  ///< root turn, degrees per second about local up (positive turns right)

    /// True for a set clip (non-empty name).
    bool isValid() const { return !name.empty(); }
    /// True when playing the clip moves or turns its object.
    bool hasRootMotion() const { return velocity != Vector3(0.0f) || angularSpeed != 0.0f; }

    /// Root motion of playing the clip from clip time t0 to t1 (seconds; t1 < t0 plays backwards).
    /// A looping clip moves over the whole span; one that does not loop only within [0, length].
    /// @param[out] move   local displacement in metres (unscaled)
    /// @param[out] turn   degrees about local up
    void motionBetween(float t0, float t1, Vector3& move, float& turn) const;

    /// Reads the object form above into `out`; false with `error` set when it is not a valid clip.
    /// `defaultName` is used when the object has no "name".
    static bool fromJson(const nlohmann::json& j, const std::string& defaultName, AnimationClip& out,
                         std::string& error);

    /// A clip asset by resource path (cached); nullptr, with an error line, when missing or invalid.
    static std::shared_ptr<const AnimationClip> Load(const std::string& path);

    /// Every clip the current engine has loaded so far (clip assets and the clips of controller
    /// assets), in load order; names may repeat. Empty without a current engine.
    static std::vector<AnimationClip> LoadedClips();
};

}  // namespace hp
