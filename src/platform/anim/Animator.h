#pragma once
// Animator: plays an animation controller (anim/AnimatorController.h) on its object — parameters,
// layered state machines with transitions and cross-fades, state behaviours and root motion.
//
// Evaluation. Each frame, in the engine's animation step (Engine.h, step 4), every enabled Animator on
// an active object is evaluated with the frame's scaled time (UnscaledTime: the real frame time;
// AnimatePhysics: at each fixed step with the fixed step instead). One evaluation of dt seconds, per
// layer in order:
//   1. time advances: the current state (and, during a transition, the destination too) by
//      dt × speed × the state's speed (× its speed parameter) ÷ its clip length, in normalised time,
//      which keeps growing past 1 whether or not the clip loops; a running transition by dt × speed;
//      a transition whose duration has passed completes (the destination becomes current);
//   2. when no transition runs (and none completed in this evaluation), transitions are checked: the layer's
//   Any State transitions first, then
//      the current state's, each in file order; the first whose conditions all hold (and whose exit
//      time was reached in this step's window of normalised time) starts; its If-triggers are reset.
//      No transition interrupts another one.
// Update(0) therefore re-checks transitions without moving time. Then the state behaviours' callbacks
// run (StateMachineBehaviour.h), then root motion is handed over (below).
//
// Root motion. The clips playing on the layers (weighted by a running cross-fade; a later layer with a
// moving clip blends over the earlier ones by its weight) give this evaluation's motion in the object's
// local frame, scaled by the object's lossy scale, turned into world space as deltaPosition and
// deltaRotation. If any other enabled, started component on the same object overrides
// Component::OnAnimatorMove, each such component is called (in component order) and nothing is applied
// automatically: they move the object themselves (from deltaPosition, rootPosition, ...). Otherwise, when
// applyRootMotion is true, the object is moved by the delta. The engine detects an override by calling
// the hook: a type whose call reaches Component's default is remembered and not called again (so an
// override must not call the base version).
//
// Lifetime. The controller comes from the `controller` resource path (loaded when first needed) or
// from setRuntimeAnimatorController. Binding a controller (assigning a different one, Rebind) puts
// every layer in its default state at time 0 and every parameter at its default. When the Animator is
// disabled or its object hidden, it is reset the same way when it is enabled again, unless
// keepAnimatorStateOnDisable. Without a controller every operation does nothing (logged once).
// Unknown parameters and states are logged once per name per Animator; the call does nothing.
// Play and CrossFade take effect at once: a state info read right after reflects them.
// Culling has no effect: headless runs have no cameras, so every Animator counts as visible.
//
// Reflected for scene files and scripts: the settings fields below; properties runtimeAnimatorController
// (read: the controller's path or name; write: a resource path, "" for none), isInitialized,
// layerCount, parameterCount, parameters, currentState ("Layer.State" of layer 0), isInTransition
// (layer 0), hasRootMotion, deltaPosition, deltaRotation, rootPosition, rootRotation; ops
// SetTrigger(name), ResetTrigger(name), Play(state), Update(seconds), Rebind(), WriteDefaultValues().

#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hp {

class StateMachineBehaviour;

enum class AnimatorCullingMode { AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2 };
enum class AnimatorUpdateMode { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };

/// A snapshot of a playing state, as GetCurrentAnimatorStateInfo / GetNextAnimatorStateInfo return it.
/// A zeroed info (hashes 0) means no state.
struct AnimatorStateInfo {
    int fullPathHash = 0;   ///< hash of "Layer.State"
    int shortNameHash = 0;  ///< hash of "State"
    int tagHash = 0;
    float normalizedTime = 0.0f;  ///< 0 at the start, 1 after one play-through, growing past 1
    float length = 0.0f;  ///< seconds one play-through takes at the state's speed (clip length ÷ |speed|)
    float speed = 1.0f;   ///< the state's speed
    float speedMultiplier = 1.0f;  ///< its speed parameter's value (1 without one)
    bool loop = false;             ///< its clip loops

    /// True when `name` is the state's name or "Layer.State".
    bool IsName(const std::string& name) const;
    /// True when `tag` is the state's tag.
    bool IsTag(const std::string& tag) const;
};

class Animator final : public Component {
public:
    /// Play/CrossFade time argument meaning "from the start, or continue when already in that state".
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    // ---- settings (scene fields) ----
    std::string controller;  ///< resource path of the controller, loaded when first needed
    bool applyRootMotion = false;
    float speed = 1.0f;  ///< multiplies the time of every layer and transition (0 freezes, < 0 reverses)
    AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    bool keepAnimatorStateOnDisable = false;

    Animator();
    ~Animator() override;

    // ---- controller ----
    /// The controller played (loads `controller` on first use); null when none.
    const std::shared_ptr<const RuntimeAnimatorController>& runtimeAnimatorController();
    /// Plays another controller (null to play none), resetting states and parameters; assigning the
    /// one already played does nothing. `controller` takes the new one's resource path.
    void setRuntimeAnimatorController(std::shared_ptr<const RuntimeAnimatorController> c);
    /// True when a controller is bound.
    bool isInitialized();

    // ---- parameters ----
    /// Alias of AnimatorStringToHash (CRC-32 of the name).
    static int StringToHash(const std::string& name) { return AnimatorStringToHash(name); }
    void SetBool(const std::string& name, bool value);
    void SetBool(int id, bool value);
    /// Bool or Trigger value; false when unknown.
    bool GetBool(const std::string& name);
    bool GetBool(int id);
    void SetInteger(const std::string& name, int value);
    void SetInteger(int id, int value);
    int GetInteger(const std::string& name);
    int GetInteger(int id);
    void SetFloat(const std::string& name, float value);
    void SetFloat(int id, float value);
    /// Moves the parameter toward `value`: new = (dampTime × old + deltaTime × value) ÷ (dampTime +
    /// deltaTime); seconds; dampTime 0 sets it at once.
    void SetFloat(const std::string& name, float value, float dampTime, float deltaTime);
    void SetFloat(int id, float value, float dampTime, float deltaTime);
    float GetFloat(const std::string& name);
    float GetFloat(int id);
    /// Sets a Trigger (or Bool); it stays set until a transition uses it or ResetTrigger.
    void SetTrigger(const std::string& name);
    void SetTrigger(int id);
    void ResetTrigger(const std::string& name);
    void ResetTrigger(int id);
    /// The controller's parameters with their defaults (empty without a controller).
    const std::vector<AnimatorControllerParameter>& parameters();
    int parameterCount() { return static_cast<int>(parameters().size()); }
    /// Every Bool, Int, Float and Trigger parameter back to its default; states are kept.
    void WriteDefaultValues();

    // ---- states ----
    /// Switches a layer to a state at once (no blending), at `normalizedTime` (kKeepTime: from 0, or
    /// carry on when already playing it). layer -1: the first layer that has the state. Exits the states
    /// left and enters the new one.
    void Play(const std::string& stateName) { Play(stateName, -1); }
    void Play(const std::string& stateName, int layer, float normalizedTime = kKeepTime);
    /// stateNameHash: the hash of "State" or "Layer.State".
    void Play(int stateNameHash) { Play(stateNameHash, -1); }
    void Play(int stateNameHash, int layer, float normalizedTime = kKeepTime);
    /// Starts a cross-fade to a state lasting `normalizedTransitionDuration` × the current state's clip
    /// length; the destination starts at `normalizedTimeOffset` (kKeepTime: 0). Ignored when the layer
    /// is already fading to that state; a state already playing (no fade running) fades into a fresh
    /// play of itself. A fade running in the layer is cut: the side with the larger weight becomes the
    /// source. A duration of 0 switches at once.
    void CrossFade(const std::string& stateName, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = kKeepTime);
    void CrossFade(int stateNameHash, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = kKeepTime);
    /// As CrossFade with the duration and the destination's start offset in seconds.
    void CrossFadeInFixedTime(const std::string& stateName, float fixedTransitionDuration, int layer = -1,
                              float fixedTimeOffset = 0.0f);
    void CrossFadeInFixedTime(int stateNameHash, float fixedTransitionDuration, int layer = -1,
                              float fixedTimeOffset = 0.0f);
    /// The layer's current state (the source during a transition); zeroed for a bad layer (logged).
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer);
    /// The destination of the layer's running transition; zeroed when none runs.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer);
    bool IsInTransition(int layer);
    /// True when the layer has a state with this short or full-path hash.
    bool HasState(int layer, int stateID);
    /// "Layer.State" of the layer's current state, or "" (diagnostics and scripts).
    std::string GetCurrentStateName(int layer);

    // ---- layers ----
    int layerCount();
    /// Index of the layer named `name`, or -1.
    int GetLayerIndex(const std::string& name);
    std::string GetLayerName(int layer);
    /// Weight in [0, 1]; the first layer always plays fully whatever its weight.
    float GetLayerWeight(int layer);
    void SetLayerWeight(int layer, float weight);

    // ---- evaluation ----
    /// Evaluates now by `deltaTime` seconds (0: re-check transitions only), with behaviour callbacks and
    /// root motion as in the frame's evaluation. Works while disabled.
    void Update(float deltaTime);
    using Component::Update;
    /// Back to default states and parameter defaults (no exit callbacks).
    void Rebind();

    // ---- root motion of the last evaluation (zero before the first) ----
    /// World-space displacement, metres.
    const Vector3& deltaPosition() const { return deltaPosition_; }
    /// World-space rotation change (rootRotation = deltaRotation × rotation before).
    const Quaternion& deltaRotation() const { return deltaRotation_; }
    /// Where root motion puts the object: position before the evaluation + deltaPosition.
    const Vector3& rootPosition() const { return rootPosition_; }
    const Quaternion& rootRotation() const { return rootRotation_; }
    /// The pose the animation aims at; with no target matching in this engine, the root pose.
    const Vector3& targetPosition() const { return rootPosition_; }
    const Quaternion& targetRotation() const { return rootRotation_; }
    /// deltaPosition per second of the last evaluation (zero when it had no time).
    Vector3 velocity() const;
    /// Turn rate of the last evaluation about world axes, degrees per second.
    Vector3 angularVelocity() const;
    /// True when the controller plays any clip with root motion.
    bool hasRootMotion();
    /// Moves the object by deltaPosition / deltaRotation (for OnAnimatorMove handlers that want it).
    void ApplyBuiltinRootMotion();

    // ---- engine ----
    /// The frame's evaluation (the animation system calls it).
    void evaluateFrame(float dt) { evaluate(dt); }
    /// The part of the frame's evaluation that touches nothing but this Animator (its layers' times,
    /// transitions, parameters and queued state callbacks), worked out aside without changing what the
    /// Animator shows; safe to run for different Animators on different threads at once. False when
    /// this Animator must be evaluated whole instead (no controller yet, an override controller, a
    /// full callback queue).
    bool prepareFrame(float dt);
    /// Finishes the frame's evaluation from what prepareFrame worked out (root motion, state callbacks,
    /// OnAnimatorMove), exactly as evaluateFrame(dt) would have, and returns true; false (nothing done)
    /// when nothing was prepared or the Animator changed since (a parameter, state, speed or controller,
    /// or the time step).
    bool finishPreparedFrame(float dt);
    /// Forgets what prepareFrame worked out.
    void discardPreparedFrame() { prepared_ = false; }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    /// A component of this object is about to be removed: the root-motion handlers are looked up
    /// again at the next hand-over.
    void componentsChanged() { handlersBuiltFor_ = kHandlersStale; }

private:
    struct Playback {
        int state = -1;
        float time = 0.0f;      // normalised
        float prevTime = 0.0f;  // before this evaluation's advance
        bool fresh = true;      // not yet checked for exit times (window includes its start)
    };
    struct LayerRun {
        Playback current;
        Playback next;  // state -1 when no transition runs
        float elapsed = 0.0f;
        float duration = 0.0f;  // seconds
        float weight = 1.0f;
    };
    struct Param {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };
    enum class Call { Enter, Update, Exit };
    struct PendingCall {
        Call kind;
        int layer;
        int state;
        AnimatorStateInfo info;
    };
    struct Motion {
        Vector3 move{0.0f};
        float turn = 0.0f;
        bool moving = false;
    };

    bool bound();
    void bind();
    const AnimatorController& graph() const { return runtime_->graph(); }
    const AnimatorState& stateDef(int layer, int state) const {
        return graph().layers()[layer].states[state];
    }
    const AnimationClip& clipOf(const AnimatorState& s) const;
    float clipLength(const AnimatorState& s) const;
    float stateSpeed(const AnimatorState& s) const;
    AnimatorStateInfo infoOf(int layer, const Playback& p) const;
    enum class Want { Bool, Int, Float, Trigger };
    // The parameter `id` if it exists and fits `want`; nullptr (logged once) otherwise.
    Param* param(int id, const std::string* name, Want want, const char* op, bool write = false);
    bool validLayer(int layer);
    bool findLayerState(int hash, const std::string* name, int& layer, int& state, const char* op);
    void play(int hash, const std::string* name, int layer, float normalizedTime);
    void crossFade(int hash, const std::string* name, float duration, bool fixed, int layer, float offset);

    void evaluate(float dt);
    // Advances every layer by dts (the time step × speed) and blends their root motion.
    Motion advanceLayers(float dts);
    // Root motion from `total`, then the state callbacks and the hand-over.
    void finishEvaluation(float dt, const Motion& total);
    Motion advance(int layer, float dt);
    Motion advancePlayback(int layer, Playback& p, float dt);
    void checkTransitions(int layer);
    bool conditionsHold(const AnimatorStateTransition& t) const;
    void startTransition(int layer, int dest, float durationSeconds, float offset);
    void cutTransition(int layer);
    void enterNow(int layer, int state, float time);
    void queue(Call kind, int layer, const Playback& p);
    void dispatchCalls();
    void handOverRootMotion();
    void rebuildHandlers();
    // Offers the root motion to the object's components from position `start` on (the full walk).
    // False when a handler destroyed this Animator.
    bool walkComponents(size_t start, bool& handled);
    void warnOnce(int key, const std::string& text);

    std::shared_ptr<const RuntimeAnimatorController> runtime_;
    bool loadTried_ = false;
    bool resetOnEnable_ = false;
    uint32_t generation_ = 0;  // changes at every bind: stale callbacks stop
    std::vector<LayerRun> layers_;
    std::vector<Param> params_;
    std::vector<std::vector<std::vector<std::shared_ptr<StateMachineBehaviour>>>>
        behaviours_;  // [layer][state]
    std::vector<PendingCall> pending_;
    std::vector<PendingCall> dispatchList_;  // the calls being dispatched (kept for its capacity)
    bool dispatching_ = false;
    std::unordered_set<int> warned_;

    // The components of this object that may handle OnAnimatorMove, in component order, with their
    // position among the object's components. Non-owning: the list is rebuilt whenever the object's
    // component count differs from handlersBuiltFor_, and a removal (componentsChanged) marks it stale
    // before the component goes.
    struct MoveHandler {
        Component* component;
        size_t position;
    };
    static constexpr size_t kHandlersStale = std::numeric_limits<size_t>::max();
    std::vector<MoveHandler> handlers_;
    size_t handlersBuiltFor_ = kHandlersStale;
    int handOverDepth_ = 0;  // > 0 while handlers run (a handler may evaluate this Animator again)

    // Bumped by everything that changes what an evaluation starts from; prepareFrame's result is used
    // only while it is unchanged.
    uint64_t touches_ = 0;
    bool plainController_ = false;  // the controller's clips are its own (no override that can change)
    bool prepared_ = false;
    uint64_t preparedTouches_ = 0;
    float preparedDt_ = 0.0f;
    float preparedSpeed_ = 0.0f;
    Motion preparedMotion_;
    // The prepared state while the live one still shows the state before the frame.
    std::vector<LayerRun> preparedLayers_;
    std::vector<Param> preparedParams_;
    std::vector<PendingCall> preparedPending_;

    Vector3 deltaPosition_{0.0f};
    Quaternion deltaRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 rootPosition_{0.0f};
    Quaternion rootRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    float lastDt_ = 0.0f;
};

}  // namespace hp
