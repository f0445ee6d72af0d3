#pragma once
// Animation controllers: the shared, read-only state machines that Animators play (anim/Animator.h),
// and override controllers that replace a controller's clips by name.
//
// Controller file, "<path>.controller.json" or "<path>.json" under resources/ (then content/), loaded
// with Resources::Load<AnimatorController>(path) (or Load<RuntimeAnimatorController>, which also reads
// override files):
// {
//   "kind": "controller",                            optional; "controller" when present
//   "name": "LocomotionController",                  optional; defaults to the path's last element
//   "clips": [CLIP, ...],                            clips the states name (AnimationClip.h object form)
//   "parameters": [
//     {"name": "walk", "type": "Bool", "default": false},    type: Bool | Int | Float | Trigger
//     {"name": "value_WalkingSpeed", "type": "Float", "default": 1.0}],
//   "layers": [{
//     "name": "Base Layer", "weight": 1.0,           weight of layers after the first (the first is 1)
//     "defaultState": "Idle",                        optional; defaults to the first state
//     "states": [{
//       "name": "Walk",
//       "clip": "walk" | CLIP,                       a clip of "clips", else a clip asset path; or inline;
//                                                    a state without a clip lasts 1 s and does not move
//       "speed": 1.0, "speedParameter": "value_WalkingSpeed",    Float parameter multiplying speed
//       "tag": "Moving",
//       "behaviours": ["ResetVariablesInteraction"]  StateMachineBehaviour names
//     }],
//     "transitions": [{
//       "from": "Idle" | "Any State", "to": "Walk",
//       "conditions": [{"parameter": "walk", "mode": "If"},
//                      {"parameter": "speed", "mode": "Greater", "threshold": 0.1}],
//       "exitTime": 0.9,              normalised time of the source state; giving it turns hasExitTime on
//       "hasExitTime": true,          optional; false ignores exitTime
//       "duration": 0.25,             cross-fade length (default 0.25)
//       "fixedDuration": true,        true: duration in seconds; false: a fraction of the source clip
//       "offset": 0.0,                normalised time at which the destination starts
//       "canTransitionToSelf": true   Any State only: may restart the state it leads to
//     }]
//   }]
// }
// Condition modes: If / IfNot (Bool or Trigger), Greater / Less (Float or Int, strict), Equals /
// NotEqual (Int or Float). Triggers named by an If condition are reset when their transition is taken.
// A transition needs a condition or an exit time; Any State transitions ignore exit times.
// Errors: a file that is not JSON, has no layer, a layer without states, or states with duplicate
// names is refused (logged, the load returns nullptr). A condition on an unknown parameter or with a
// mode that does not fit it drops its transition; an unknown clip or behaviour is dropped; each is
// logged with the file and the state; the rest of the controller loads.
//
// Override file, same extensions, read by Resources::Load<RuntimeAnimatorController>(path):
//   {"kind": "override", "controller": "path/of/base", "overrides": {"state1": CLIP or "clip/asset/path"}}
// Each key is the name of a clip the base plays; the value replaces it (an inline clip or a clip asset).
//
// Hashes: state, parameter and tag names are hashed with AnimatorStringToHash (CRC-32).
// No sub-state machines and no blend trees: a state plays one clip.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/anim/AnimationClip.h"

namespace hp {

/// The 32-bit hash of a state, parameter, tag or layer name: CRC-32 (the zlib/PNG polynomial
/// 0xEDB88320, initial value and final xor 0xFFFFFFFF) of the name's bytes, read as a signed integer.
/// "Idle" and "Base Layer.Idle" hash differently; the hash of "" is 0.
int AnimatorStringToHash(std::string_view name);

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
    std::string name;
    int nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;  ///< also a Trigger's initial state (always false)
};

enum class AnimatorConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    int parameter = -1;  ///< index into the controller's parameters
    float threshold = 0.0f;
};

struct AnimatorStateTransition {
    int destinationState = -1;  ///< index into the layer's states
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;  ///< normalised time of the source state
    bool hasFixedDuration = true;
    float duration = 0.25f;  ///< seconds, or a fraction of the source clip's length
    float offset = 0.0f;     ///< normalised start time of the destination
    bool canTransitionToSelf = true;
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;      ///< hash of name
    int fullPathHash = 0;  ///< hash of "Layer.name"
    std::string tag;
    int tagHash = 0;
    AnimationClip motion;     ///< unset for an empty state
    float speed = 1.0f;       ///< playback speed multiplier
    int speedParameter = -1;  ///< Float parameter multiplying speed, or -1
    std::vector<std::string> behaviours;
    std::vector<AnimatorStateTransition> transitions;
};

struct AnimatorControllerLayer {
    std::string name;
    float defaultWeight = 1.0f;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> anyStateTransitions;
};

class AnimatorController;

/// What an Animator plays: a controller, or an override of one.
class RuntimeAnimatorController {
public:
    virtual ~RuntimeAnimatorController() = default;
    const std::string& name() const { return name_; }
    /// Resource path it was loaded from; empty for one made in code.
    const std::string& path() const { return path_; }
    /// The state machine (an override's is its base's).
    virtual const AnimatorController& graph() const = 0;
    /// The clip played where the state machine names `original` (an override's replacement, or
    /// `original` itself).
    virtual const AnimationClip& resolve(const AnimationClip& original) const { return original; }
    /// The clips the state machine plays after overrides, once per distinct clip name, in state order.
    std::vector<AnimationClip> animationClips() const;

    /// Reads a controller or override file (by its "kind"); nullptr with error lines when invalid.
    static std::shared_ptr<const RuntimeAnimatorController> loadFile(const std::string& file,
                                                                     const std::string& path);

protected:
    std::string name_;
    std::string path_;
};

class AnimatorController final : public RuntimeAnimatorController {
public:
    const AnimatorController& graph() const override { return *this; }

    const std::vector<AnimatorControllerParameter>& parameters() const { return parameters_; }
    const std::vector<AnimatorControllerLayer>& layers() const { return layers_; }
    /// Index of the parameter with this name hash, or -1.
    int findParameter(int nameHash) const;
    /// Index of the state of `layer` whose short or full-path hash is `stateHash`, or -1.
    int findState(int layer, int stateHash) const;

    /// Builds a controller from the file form above. Refusals return nullptr; every problem is appended
    /// to `errors` (without the file name). `name` is used when the JSON has none.
    static std::shared_ptr<AnimatorController> fromJson(const nlohmann::json& j, const std::string& name,
                                                        const std::string& path,
                                                        std::vector<std::string>& errors);

private:
    std::vector<AnimatorControllerParameter> parameters_;
    std::vector<AnimatorControllerLayer> layers_;
    std::unordered_map<int, int> parameterByHash_;
    std::vector<std::unordered_map<int, int>> stateByHash_;  // per layer: short and full hashes
};

/// A controller whose clips are replaced by name. Changes made after it was assigned to an Animator
/// take effect at that Animator's next evaluation (keep a non-const pointer to change it).
class AnimatorOverrideController final : public RuntimeAnimatorController {
public:
    /// controller: the base (a controller or another override); a null base is logged and plays as a
    /// controller without layers.
    explicit AnimatorOverrideController(std::shared_ptr<const RuntimeAnimatorController> controller);

    const std::shared_ptr<const RuntimeAnimatorController>& runtimeAnimatorController() const {
        return base_;
    }
    /// Plays `clip` wherever the base plays the clip named `originalClipName`; an unset clip removes
    /// the override. A name the base does not use is kept (harmless).
    void set(const std::string& originalClipName, const AnimationClip& clip);
    /// The clip played for `originalClipName`: its override, else the base's clip of that name, else
    /// an unset clip.
    AnimationClip get(const std::string& originalClipName) const;
    /// Number of overrides set.
    int overridesCount() const { return static_cast<int>(overrides_.size()); }

    const AnimatorController& graph() const override;
    const AnimationClip& resolve(const AnimationClip& original) const override;

private:
    std::shared_ptr<const RuntimeAnimatorController> base_;
    std::unordered_map<std::string, AnimationClip> overrides_;
};

}  // namespace hp
