/*
 * Runs a controller's state machines, one per layer, and turns the clips of the active states into
 * root motion. Binding sizes the parameters, layers and behaviours to the controller; an
 * evaluation then advances the layers, works out the deltas, runs the queued state callbacks and
 * hands the motion to the object's components or applies it itself. The first part can also be
 * prepared ahead by prepareFrame and taken over by finishPreparedFrame. Two counters tie this
 * together: touches_ changes with whatever would make a prepared frame outdated, and generation_
 * with each new binding, which ends a dispatch under way.
 */
#include "platform/anim/Animator.h"

#include <bit>
#include <cmath>

#include "platform/anim/AnimationSystem.h"
#include "platform/anim/StateMachineBehaviour.h"
#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/scene/Resources.h"

namespace hp {

namespace {
using P = AnimatorControllerParameterType;
constexpr size_t kMaxPendingCalls = 4096;  // an Animator that never evaluates must not grow forever

// A static empty list, so that parameters() has something to return a reference to without a
// controller.
const std::vector<AnimatorControllerParameter>& noParameters() {
    static const std::vector<AnimatorControllerParameter> none;
    return none;
}
// Indexed by the numeric value of Want, so the order here must follow that enum.
const char* wantName(int want) {
    static const char* names[] = {"Bool", "Int", "Float", "Trigger"};
    return names[want];
}
}  // namespace

// A hash of 0 is refused outright, so it cannot match an info whose own hashes are 0. Either the
// full path or the short name will do.
bool AnimatorStateInfo::IsName(const std::string& name) const {
    int h = AnimatorStringToHash(name);
    return h != 0 && (h == fullPathHash || h == shortNameHash);
}

bool AnimatorStateInfo::IsTag(const std::string& tag) const {
    return fullPathHash != 0 && AnimatorStringToHash(tag) == tagHash;
}

Animator::Animator() = default;
Animator::~Animator() = default;

// ---- lifetime ----------------------------------------------------------------------------------------

void Animator::Awake() {
    // Registered even when no controller loads, so one assigned later is evaluated without further
    // steps. Binding here queues the enter callbacks of the default states, which run in the first
    // evaluation.
    if (auto* sys = AnimationSystem::current()) sys->add(*this);
    bound();
}

// The reset put off by OnDisable happens here, so a disabled Animator still reports the state it
// was left in. Without a bound controller there is nothing to reset, and a later bind starts from
// the defaults anyway.
void Animator::OnEnable() {
    if (!resetOnEnable_) return;
    resetOnEnable_ = false;
    if (runtime_) bind();
}

void Animator::OnDisable() {
    if (!keepAnimatorStateOnDisable) resetOnEnable_ = true;
}

// Loads the authored controller on first use and reports whether one is bound. Most public methods
// come through here, so loadTried_ keeps a bad path from being loaded and logged at each call. An
// empty path does not use up the try, so a path filled in later is still picked up.
bool Animator::bound() {
    if (!runtime_ && !loadTried_ && !controller.empty()) {
        loadTried_ = true;
        auto c = Resources::Load<RuntimeAnimatorController>(controller);
        if (!c) {
            log::Error("Animator on '{}': controller '{}' is missing or invalid", name(), controller);
        } else {
            runtime_ = std::move(c);
            bind();
        }
    }
    return runtime_ != nullptr;
}

const std::shared_ptr<const RuntimeAnimatorController>& Animator::runtimeAnimatorController() {
    bound();
    return runtime_;
}

void Animator::setRuntimeAnimatorController(std::shared_ptr<const RuntimeAnimatorController> c) {
    loadTried_ = true;  // an assignment wins over the authored path
    // Assigning the controller already in use changes nothing: states, parameters and queued
    // callbacks carry on. Rebind is the way to start it over.
    if (c == runtime_) return;
    runtime_ = std::move(c);
    controller = runtime_ ? runtime_->path() : std::string();
    if (runtime_) {
        bind();
    } else {
        // Both counters move as they do in bind, so that a dispatch in progress stops before it
        // indexes the emptied lists and a prepared frame is not swapped back in.
        ++generation_;
        ++touches_;
        layers_.clear();
        params_.clear();
        behaviours_.clear();
        pending_.clear();
    }
}

bool Animator::isInitialized() {
    return bound();
}

// Builds the run state from the controller's defaults, dropping what was there. Order matters:
// queue takes a snapshot through infoOf, which reads params_, and skips states without behaviours,
// so parameters and behaviours must be in place before a layer's enter call is queued.
void Animator::bind() {
    ++generation_;
    ++touches_;
    // prepareFrame declines a controller of another type, which is then evaluated whole on the
    // calling thread.
    plainController_ = dynamic_cast<const AnimatorController*>(runtime_.get()) != nullptr;
    pending_.clear();
    const AnimatorController& g = graph();
    params_.assign(g.parameters().size(), Param{});
    for (size_t i = 0; i < params_.size(); ++i) {
        const AnimatorControllerParameter& p = g.parameters()[i];
        params_[i].f = p.defaultFloat;
        params_[i].i = p.defaultInt;
        // A trigger starts unset whatever its default says; only a Bool takes defaultBool.
        params_[i].b = p.type == P::Bool && p.defaultBool;
    }
    layers_.assign(g.layers().size(), LayerRun{});
    behaviours_.assign(g.layers().size(), {});
    for (size_t li = 0; li < layers_.size(); ++li) {
        const AnimatorControllerLayer& layer = g.layers()[li];
        behaviours_[li].resize(layer.states.size());
        // A name for which create returns nothing is skipped, so the list may be shorter than the
        // names in the controller. Callbacks run in the order of this list.
        for (size_t si = 0; si < layer.states.size(); ++si)
            for (const std::string& n : layer.states[si].behaviours)
                if (auto b = StateMachineBehaviour::create(n)) behaviours_[li][si].push_back(std::move(b));
        // The base layer has full weight whatever the controller gives; the others are held to
        // 0..1.
        layers_[li].weight = li == 0 ? 1.0f : Mathf::Clamp01(layer.defaultWeight);
        // The last value marks the playback as fresh, which lets the first transition check count
        // an exit time equal to the start time.
        layers_[li].current = Playback{layer.defaultState, 0.0f, 0.0f, true};
        queue(Call::Enter, static_cast<int>(li), layers_[li].current);
    }
    deltaPosition_ = Vector3(0.0f);
    deltaRotation_ = QuatIdentity;
    // Until the first evaluation the root pose is simply the object's present world pose.
    rootPosition_ = transform().position();
    rootRotation_ = transform().rotation();
    lastDt_ = 0.0f;
}

void Animator::Rebind() {
    if (bound()) bind();
}

// The key decides what counts as the same warning. The set is not emptied by bind, so a warning
// already given is not repeated after a rebind.
void Animator::warnOnce(int key, const std::string& text) {
    if (warned_.insert(key).second) log::Warning(text);
}

// ---- parameters --------------------------------------------------------------------------------------

Animator::Param* Animator::param(int id, const std::string* name, Want want, const char* op, bool write) {
    // Common way in for the parameter methods: it finds the slot by hash and checks its type, and
    // returns nullptr after a warning when either fails. Setters then do nothing and getters give
    // false or 0.
    if (!bound()) {
        warnOnce(0, fmt::format("Animator on '{}' has no controller: {} does nothing", this->name(), op));
        return nullptr;
    }
    auto label = [&] { return name ? "'" + *name + "'" : fmt::format("with hash {}", id); };
    int i = graph().findParameter(id);
    if (i < 0) {
        warnOnce(id, fmt::format("Animator on '{}': parameter {} does not exist", this->name(), label()));
        return nullptr;
    }
    P t = graph().parameters()[i].type;
    // Bool and Trigger share the flag b, so a method wanting either accepts both: SetBool can set
    // a trigger and GetBool can read one. Int and Float must match exactly, with no conversion
    // between them.
    bool fits = want == Want::Int     ? t == P::Int
                : want == Want::Float ? t == P::Float
                                      : (t == P::Bool || t == P::Trigger);
    if (!fits) {
        // The wanted type is mixed into the key, so a mismatch warns apart from a missing
        // parameter, which uses the plain id, and once for each type asked for.
        warnOnce(id ^ (static_cast<int>(want) + 1) * 0x9E3779B9,
                 fmt::format("Animator on '{}': parameter {} is not a {} ({})", this->name(), label(),
                             wantName(static_cast<int>(want)), op));
        return nullptr;
    }
    // Counted for writes only, so reading a parameter in a callback leaves prepared frames usable.
    // A write counts even if it stores the value already there.
    if (write) ++touches_;
    return &params_[i];
}

void Animator::SetBool(const std::string& name, bool value) {
    if (Param* p = param(StringToHash(name), &name, Want::Bool, "SetBool", true)) p->b = value;
}
void Animator::SetBool(int id, bool value) {
    if (Param* p = param(id, nullptr, Want::Bool, "SetBool", true)) p->b = value;
}
bool Animator::GetBool(const std::string& name) {
    Param* p = param(StringToHash(name), &name, Want::Bool, "GetBool");
    return p && p->b;
}
bool Animator::GetBool(int id) {
    Param* p = param(id, nullptr, Want::Bool, "GetBool");
    return p && p->b;
}
void Animator::SetInteger(const std::string& name, int value) {
    if (Param* p = param(StringToHash(name), &name, Want::Int, "SetInteger", true)) p->i = value;
}
void Animator::SetInteger(int id, int value) {
    if (Param* p = param(id, nullptr, Want::Int, "SetInteger", true)) p->i = value;
}
int Animator::GetInteger(const std::string& name) {
    Param* p = param(StringToHash(name), &name, Want::Int, "GetInteger");
    return p ? p->i : 0;
}
int Animator::GetInteger(int id) {
    Param* p = param(id, nullptr, Want::Int, "GetInteger");
    return p ? p->i : 0;
}
void Animator::SetFloat(const std::string& name, float value) {
    if (Param* p = param(StringToHash(name), &name, Want::Float, "SetFloat", true)) p->f = value;
}
void Animator::SetFloat(int id, float value) {
    if (Param* p = param(id, nullptr, Want::Float, "SetFloat", true)) p->f = value;
}
// Weighted mean of the old value and the target: from 0 towards 10 with dampTime 0.3 and deltaTime
// 0.1 it gives (0.3 * 0 + 0.1 * 10) / 0.4 = 2.5. A deltaTime of 0 keeps the current value when
// dampTime is positive. Without damping, or with a sum that is not positive, the target is taken
// at once, which also keeps the division off zero.
static float damped(float current, float target, float dampTime, float deltaTime) {
    float d = dampTime + deltaTime;
    return dampTime <= 0.0f || d <= 0.0f ? target : (dampTime * current + deltaTime * target) / d;
}
void Animator::SetFloat(const std::string& name, float value, float dampTime, float deltaTime) {
    if (Param* p = param(StringToHash(name), &name, Want::Float, "SetFloat", true))
        p->f = damped(p->f, value, dampTime, deltaTime);
}
void Animator::SetFloat(int id, float value, float dampTime, float deltaTime) {
    if (Param* p = param(id, nullptr, Want::Float, "SetFloat", true))
        p->f = damped(p->f, value, dampTime, deltaTime);
}
float Animator::GetFloat(const std::string& name) {
    Param* p = param(StringToHash(name), &name, Want::Float, "GetFloat");
    return p ? p->f : 0.0f;
}
float Animator::GetFloat(int id) {
    Param* p = param(id, nullptr, Want::Float, "GetFloat");
    return p ? p->f : 0.0f;
}
void Animator::SetTrigger(const std::string& name) {
    if (Param* p = param(StringToHash(name), &name, Want::Trigger, "SetTrigger", true)) p->b = true;
}
void Animator::SetTrigger(int id) {
    if (Param* p = param(id, nullptr, Want::Trigger, "SetTrigger", true)) p->b = true;
}
void Animator::ResetTrigger(const std::string& name) {
    if (Param* p = param(StringToHash(name), &name, Want::Trigger, "ResetTrigger", true)) p->b = false;
}
void Animator::ResetTrigger(int id) {
    if (Param* p = param(id, nullptr, Want::Trigger, "ResetTrigger", true)) p->b = false;
}

const std::vector<AnimatorControllerParameter>& Animator::parameters() {
    return bound() ? graph().parameters() : noParameters();
}

// Resets parameters alone; states, transitions and queued callbacks stay as they are. Triggers
// come out unset, as in bind.
void Animator::WriteDefaultValues() {
    if (!bound()) return;
    ++touches_;
    for (size_t i = 0; i < params_.size(); ++i) {
        const AnimatorControllerParameter& p = graph().parameters()[i];
        params_[i] = Param{p.defaultFloat, p.defaultInt, p.type == P::Bool && p.defaultBool};
    }
}

// ---- states and layers -------------------------------------------------------------------------------

const AnimationClip& Animator::clipOf(const AnimatorState& s) const {
    // Asked of the runtime controller rather than of graph(), so the controller in use has the say
    // over which clip a motion stands for.
    return runtime_->resolve(s.motion);
}

// A state without a usable clip counts as 1 second long. That keeps the divisions by this length
// valid and lets its normalized time, and so its exit times, advance at one unit per second at
// speed 1.
float Animator::clipLength(const AnimatorState& s) const {
    const AnimationClip& c = clipOf(s);
    return c.isValid() && c.length > 0.0f ? c.length : 1.0f;
}

// A negative speedParameter means the state has no multiplier. The result may be 0, which holds
// the state still, or negative, which plays it backwards.
float Animator::stateSpeed(const AnimatorState& s) const {
    return s.speed * (s.speedParameter >= 0 ? params_[s.speedParameter].f : 1.0f);
}

AnimatorStateInfo Animator::infoOf(int layer, const Playback& p) const {
    AnimatorStateInfo info;
    // A negative state stands for no state, as in the next slot outside a transition; the caller
    // then gets a default info.
    if (p.state < 0) return info;
    const AnimatorState& s = stateDef(layer, p.state);
    info.fullPathHash = s.fullPathHash;
    info.shortNameHash = s.nameHash;
    info.tagHash = s.tagHash;
    info.normalizedTime = p.time;
    info.speed = s.speed;
    info.speedMultiplier = s.speedParameter >= 0 ? params_[s.speedParameter].f : 1.0f;
    // The reported length is the playing time at the state's own speed: a 1 s clip at speed 2 with
    // multiplier 0.25 runs at 0.5 and so lasts 2 s. Direction is ignored, and a speed near 0 falls
    // back to the clip's length. The Animator's overall speed is not counted in.
    float sp = std::fabs(s.speed * info.speedMultiplier);
    info.length = clipLength(s) / (sp > 1e-6f ? sp : 1.0f);
    info.loop = clipOf(s).isValid() && clipOf(s).loop;
    return info;
}

// Guards the methods that index layers_ directly. A missing controller gives false without a
// warning; a bad index warns once per index.
bool Animator::validLayer(int layer) {
    if (!bound()) return false;
    if (layer >= 0 && layer < static_cast<int>(layers_.size())) return true;
    warnOnce(0x4C415952 ^ layer, fmt::format("Animator on '{}': invalid layer index {}", name(), layer));
    return false;
}

// Resolves a state hash for play and crossFade. A negative layer asks for a search from layer 0
// upwards, and the first layer that has the state is written back to layer, so after success both
// outputs can be used as indices. On failure they must not be.
bool Animator::findLayerState(int hash, const std::string* stateName, int& layer, int& state,
                              const char* op) {
    if (!bound()) {
        warnOnce(0, fmt::format("Animator on '{}' has no controller: {} does nothing", name(), op));
        return false;
    }
    state = -1;
    if (layer >= 0) {
        if (!validLayer(layer)) return false;
        state = graph().findState(layer, hash);
    } else {
        for (int l = 0; l < static_cast<int>(layers_.size()) && state < 0; ++l) {
            state = graph().findState(l, hash);
            if (state >= 0) layer = l;
        }
    }
    if (state < 0) {
        std::string label = stateName ? "'" + *stateName + "'" : fmt::format("with hash {}", hash);
        warnOnce(hash ^ 0x53544154,
                 fmt::format("Animator on '{}': {}: state {} could not be found", name(), op, label));
    }
    return state >= 0;
}

int Animator::layerCount() {
    return bound() ? static_cast<int>(layers_.size()) : 0;
}

int Animator::GetLayerIndex(const std::string& layerName) {
    if (!bound()) return -1;
    for (size_t i = 0; i < layers_.size(); ++i)
        if (graph().layers()[i].name == layerName) return static_cast<int>(i);
    return -1;
}

std::string Animator::GetLayerName(int layer) {
    return validLayer(layer) ? graph().layers()[layer].name : std::string();
}

float Animator::GetLayerWeight(int layer) {
    return validLayer(layer) ? layers_[layer].weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (!validLayer(layer)) return;
    ++touches_;
    // The weight of layer 0 is stored and reported but plays no part in the blend, since
    // advanceLayers takes that layer in full.
    layers_[layer].weight = Mathf::Clamp01(weight);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) {
    return validLayer(layer) ? infoOf(layer, layers_[layer].current) : AnimatorStateInfo{};
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) {
    return validLayer(layer) ? infoOf(layer, layers_[layer].next) : AnimatorStateInfo{};
}

// A set next slot is what defines a transition; enterNow, cutTransition and the completion in
// advance clear it.
bool Animator::IsInTransition(int layer) {
    return validLayer(layer) && layers_[layer].next.state >= 0;
}

bool Animator::HasState(int layer, int stateID) {
    return bound() && graph().findState(layer, stateID) >= 0;
}

std::string Animator::GetCurrentStateName(int layer) {
    if (!validLayer(layer)) return {};
    // Gives layer and state joined by a dot. During a transition this is still the state being
    // left, because current changes only when the transition completes or is cut in favour of its
    // target.
    return graph().layers()[layer].name + "." + stateDef(layer, layers_[layer].current.state).name;
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    play(StringToHash(stateName), &stateName, layer, normalizedTime);
}
void Animator::Play(int stateNameHash, int layer, float normalizedTime) {
    play(stateNameHash, nullptr, layer, normalizedTime);
}
void Animator::CrossFade(const std::string& stateName, float duration, int layer, float offset) {
    crossFade(StringToHash(stateName), &stateName, duration, false, layer, offset);
}
void Animator::CrossFade(int stateNameHash, float duration, int layer, float offset) {
    crossFade(stateNameHash, nullptr, duration, false, layer, offset);
}
void Animator::CrossFadeInFixedTime(const std::string& stateName, float duration, int layer, float offset) {
    crossFade(StringToHash(stateName), &stateName, duration, true, layer, offset);
}
void Animator::CrossFadeInFixedTime(int stateNameHash, float duration, int layer, float offset) {
    crossFade(stateNameHash, nullptr, duration, true, layer, offset);
}

// Switches at once, ending a transition that is running.
void Animator::play(int hash, const std::string* stateName, int layer, float normalizedTime) {
    int state = -1;
    if (!findLayerState(hash, stateName, layer, state, "Play")) return;
    ++touches_;
    LayerRun& L = layers_[layer];
    // Without an explicit time, playing the state already active on its own lets it run on. In the
    // middle of a transition, or from another state, it starts at 0. An explicit time restarts the
    // state even when it is the current one.
    if (normalizedTime == kKeepTime) {
        if (L.current.state == state && L.next.state < 0) return;
        normalizedTime = 0.0f;
    }
    enterNow(layer, state, normalizedTime);
}

void Animator::crossFade(int hash, const std::string* stateName, float duration, bool fixed, int layer,
                         float offset) {
    int state = -1;
    if (!findLayerState(hash, stateName, layer, state, fixed ? "CrossFadeInFixedTime" : "CrossFade")) return;
    ++touches_;
    LayerRun& L = layers_[layer];
    // Repeating a fade towards the state already being faded to is ignored, so calling this every
    // frame does not start the fade over.
    if (L.next.state == state) return;
    // Both values are worked out before cutTransition, which may replace L.current. A plain
    // duration is a fraction of the current state's clip, so 0.25 on a 2 s clip is 0.5 s. In fixed
    // time the offset is in seconds and becomes a fraction of the target's clip, so 0.5 s into a 2
    // s clip is 0.25.
    float seconds = fixed ? duration : duration * clipLength(stateDef(layer, L.current.state));
    float start = fixed ? offset / clipLength(stateDef(layer, state)) : (offset == kKeepTime ? 0.0f : offset);
    cutTransition(layer);
    startTransition(layer, state, seconds, start);
}

// Ends a running transition on whichever side is nearer, leaving one state from which a new one
// can start. At 0.2 s of 0.5 the ratio is 0.4 and the old state stays; at 0.3 s it is 0.6 and the
// target takes over. The side given up gets its exit callback, queued before the slots change
// because the call records that playback.
void Animator::cutTransition(int layer) {
    LayerRun& L = layers_[layer];
    if (L.next.state < 0) return;
    bool toNext = L.duration <= 0.0f || L.elapsed / L.duration >= 0.5f;
    queue(Call::Exit, layer, toNext ? L.current : L.next);
    if (toNext) L.current = L.next;
    L.next = Playback{};
    L.elapsed = L.duration = 0.0f;
}

// Expects no transition to be running, since it overwrites next without an exit call: crossFade
// cuts first, and advance checks transitions only while next is empty. The target is entered at
// the start of the fade and the source is exited at its end, so both get updates in between.
void Animator::startTransition(int layer, int dest, float durationSeconds, float offset) {
    if (durationSeconds <= 0.0f) {
        enterNow(layer, dest, offset);
        return;
    }
    LayerRun& L = layers_[layer];
    L.next = Playback{dest, offset, offset, true};
    L.elapsed = 0.0f;
    L.duration = durationSeconds;
    queue(Call::Enter, layer, L.next);
}

// The order of the calls is fixed here: the current state exits, then a half-entered target, then
// the new state enters. Entering the state already current goes through the same exit and enter.
void Animator::enterNow(int layer, int state, float time) {
    LayerRun& L = layers_[layer];
    queue(Call::Exit, layer, L.current);
    if (L.next.state >= 0) queue(Call::Exit, layer, L.next);
    L.current = Playback{state, time, time, true};
    L.next = Playback{};
    L.elapsed = L.duration = 0.0f;
    queue(Call::Enter, layer, L.current);
}

// ---- evaluation --------------------------------------------------------------------------------------

void Animator::Update(float deltaTime) {
    evaluate(deltaTime);
}

// Evaluates in one go on the calling thread. The touch makes a frame prepared earlier unusable, as
// it started from the state being advanced here. Only the layers see speed; dt reaches
// finishEvaluation unscaled, so velocity() is per second of the time passed in.
void Animator::evaluate(float dt) {
    if (!bound()) return;
    ++touches_;
    finishEvaluation(dt, advanceLayers(dt * speed));
}

// Layers run in index order on shared parameters, so a trigger used up by one layer is already off
// for the next. Layer 0 gives the base motion, and a higher layer pulls it towards its own by
// weight: a base move of 1 and a layer move of 3 at weight 0.25 give 1.5. Layers whose clips carry
// no root motion leave the total alone instead of pulling it towards 0.
Animator::Motion Animator::advanceLayers(float dts) {
    Motion total;
    for (int li = 0; li < static_cast<int>(layers_.size()); ++li) {
        Motion m = advance(li, dts);
        if (li == 0) {
            total = m;
        } else if (m.moving) {
            float w = layers_[li].weight;
            total.move = glm::mix(total.move, m.move, w);
            total.turn = total.turn + (m.turn - total.turn) * w;
            total.moving = true;
        }
    }
    return total;
}

// Turns the local motion into world deltas and stores them before any callback runs, so that state
// callbacks and OnAnimatorMove handlers read this evaluation's values. State callbacks come first,
// then the hand-over.
void Animator::finishEvaluation(float dt, const Motion& total) {
    Transform& tr = transform();
    const Quaternion rot = tr.rotation();
    // Clip motion is unscaled, so it is multiplied by the object's scale axis by axis: on an
    // object scaled by 2, a 1 m clip step covers 2 m.
    const Vector3 move = total.move * tr.lossyScale();
    // The displacement is taken along the heading halfway through this evaluation's turn.
    deltaPosition_ = rot * (AngleAxis(total.turn * 0.5f, Vec3::up) * move);
    rootRotation_ = glm::normalize(rot * AngleAxis(total.turn, Vec3::up));
    // The turn as a world rotation, which is why ApplyBuiltinRootMotion multiplies it on the left
    // of the current rotation.
    deltaRotation_ = glm::normalize(rootRotation_ * glm::inverse(rot));
    rootPosition_ = tr.position() + deltaPosition_;
    lastDt_ = dt;
    dispatchCalls();
    handOverRootMotion();
}

// Works out the layers ahead of time without a visible effect: no callback runs and the transform
// is not touched. It tests runtime_ instead of calling bound(), so loading a controller is left to
// the full evaluation. False means nothing was prepared.
bool Animator::prepareFrame(float dt) {
    prepared_ = false;
    // Per layer an evaluation queues at most six callbacks (an exit on completion, three on a switch,
    // two updates); a queue that could overflow would log, so that Animator runs whole.
    if (!runtime_ || !plainController_ || pending_.size() + 8 * (layers_.size() + 1) >= kMaxPendingCalls)
        return false;
    preparedLayers_ = layers_;
    preparedParams_ = params_;
    preparedPending_ = pending_;
    preparedMotion_ = advanceLayers(dt * speed);
    // advanceLayers works on the live members, so the copies taken above hold the old state.
    // Swapping puts the old state back in place and leaves the results in the prepared lists.
    layers_.swap(preparedLayers_);
    params_.swap(preparedParams_);
    pending_.swap(preparedPending_);
    // touches_ is recorded but not raised here; any later change to it shows that the live state
    // has moved on from the one used.
    preparedTouches_ = touches_;
    preparedDt_ = dt;
    preparedSpeed_ = speed;
    prepared_ = true;
    return true;
}

bool Animator::finishPreparedFrame(float dt) {
    // speed is a public field that can change without a touch, so it is compared by itself.
    // Comparing bits asks for exactly the same value, and a NaN matches itself.
    const bool usable = prepared_ && preparedTouches_ == touches_ &&
                        std::bit_cast<uint32_t>(preparedDt_) == std::bit_cast<uint32_t>(dt) &&
                        std::bit_cast<uint32_t>(preparedSpeed_) == std::bit_cast<uint32_t>(speed);
    // Cleared whatever the outcome, so a prepared frame is used once at most. After false the
    // caller runs the full evaluation, and the live state is still the one from before the
    // preparation.
    prepared_ = false;
    if (!usable) return false;
    ++touches_;
    // Swapping rather than copying installs the results and keeps the old storage for the next
    // preparation.
    layers_.swap(preparedLayers_);
    params_.swap(preparedParams_);
    pending_.swap(preparedPending_);
    finishEvaluation(dt, preparedMotion_);
    return true;
}

// Time is kept in clip lengths and is not wrapped: on a 2 s clip at speed 1, a step of 0.5 s adds
// 0.25, and a time of 2.5 is halfway through the third pass. The clip works in seconds, hence the
// factor len. moving stays false for a clip without root motion, which advanceLayers relies on.
Animator::Motion Animator::advancePlayback(int layer, Playback& p, float dt) {
    const AnimatorState& s = stateDef(layer, p.state);
    const AnimationClip& clip = clipOf(s);
    const float len = clipLength(s);
    p.prevTime = p.time;
    p.time += dt * stateSpeed(s) / len;
    Motion m;
    if (clip.isValid() && clip.hasRootMotion()) {
        clip.motionBetween(p.prevTime * len, p.time * len, m.move, m.turn);
        m.moving = true;
    }
    return m;
}

// Advances one layer: playback first, then the running transition, then the check for a new one,
// and last the update calls. With updates queued at the end, a state entered at once by the check
// gets its enter call before its first update.
Animator::Motion Animator::advance(int layer, float dt) {
    LayerRun& L = layers_[layer];
    Motion out = advancePlayback(layer, L.current, dt);
    bool completed = false;
    if (L.next.state >= 0) {
        Motion next = advancePlayback(layer, L.next, dt);
        // The absolute value lets a transition finish when the Animator runs backwards too.
        L.elapsed += std::fabs(dt);
        // The weight belongs to the end of the step: 0.2 s into a 0.5 s fade, a step of 0.1 s
        // gives 0.6 to the target.
        float w = L.duration > 0.0f ? Mathf::Clamp01(L.elapsed / L.duration) : 1.0f;
        out.move = glm::mix(out.move, next.move, w);
        out.turn = out.turn + (next.turn - out.turn) * w;
        out.moving = out.moving || next.moving;
        if (L.elapsed >= L.duration) {
            // The exit call must be queued while current still holds the old state. No enter call
            // is needed, as startTransition queued it when the fade began.
            queue(Call::Exit, layer, L.current);
            L.current = L.next;
            L.next = Playback{};
            L.elapsed = L.duration = 0.0f;
            completed = true;
        }
    }
    // A state reached by a completed transition is checked from the next evaluation on, after the
    // exit callbacks of the state it replaced have run.
    if (L.next.state < 0 && !completed) checkTransitions(layer);
    queue(Call::Update, layer, L.current);
    if (L.next.state >= 0) queue(Call::Update, layer, L.next);
    return out;
}

// All conditions must hold, and a transition without any holds at once, leaving the decision to
// its exit time. Greater and Less are strict, so a value equal to the threshold meets neither.
bool Animator::conditionsHold(const AnimatorStateTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const Param& p = params_[c.parameter];
        float v = graph().parameters()[c.parameter].type == P::Int ? static_cast<float>(p.i) : p.f;
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                ok = p.b;
                break;
            case AnimatorConditionMode::IfNot:
                ok = !p.b;
                break;
            case AnimatorConditionMode::Greater:
                ok = v > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                ok = v < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                ok = v == c.threshold;
                break;
            case AnimatorConditionMode::NotEqual:
                ok = v != c.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::checkTransitions(int layer) {
    LayerRun& L = layers_[layer];
    const AnimatorControllerLayer& def = graph().layers()[layer];
    // A copy, made before fresh is cleared, because exitReached still needs the flag. It also pins
    // the state and window that the checks below look at.
    const Playback cur = L.current;
    L.current.fresh = false;
    // Exit time e < 1 is reached each time the window passes e + k (k = 0, 1, ...); e >= 1 once the
    // state's time is at or past e. A state's first check includes its start time.
    auto exitReached = [&](const AnimatorStateTransition& t) {
        if (!t.hasExitTime) return true;
        // While the state plays backwards no exit time is reached.
        if (cur.time < cur.prevTime) return false;
        // Time counts whole passes, so an exit time of 2.5 is met halfway through the third pass
        // and stays met from then on.
        if (t.exitTime >= 1.0f) return cur.time >= t.exitTime;
        // Finds the first e + k at or after the window's start. With e = 0.75 and a window from
        // 1.7 to 1.8 it is 1.75, which is reached; from 1.8 to 1.9 it is 2.75, which is not.
        float x = t.exitTime + std::ceil(cur.prevTime - t.exitTime);
        // A point exactly on the window's start was already counted by the window before it, so it
        // moves on by one pass unless the state is fresh. The first test catches a result that
        // rounding left just short of the start.
        if (x < cur.prevTime || (x == cur.prevTime && !cur.fresh)) x += 1.0f;
        return x <= cur.time;
    };
    const AnimatorStateTransition* chosen = nullptr;
    // Any-state transitions go before the state's own, and within each list the first match wins,
    // so the order in the controller is the priority. These are judged by their conditions alone.
    for (const AnimatorStateTransition& t : def.anyStateTransitions) {
        if (!t.canTransitionToSelf && t.destinationState == cur.state) continue;
        if (conditionsHold(t)) {
            chosen = &t;
            break;
        }
    }
    if (!chosen) {
        for (const AnimatorStateTransition& t : def.states[cur.state].transitions) {
            if (conditionsHold(t) && exitReached(t)) {
                chosen = &t;
                break;
            }
        }
    }
    if (!chosen) return;
    // Only the chosen transition uses up triggers, and only those it asks to be set. A trigger
    // named in a transition that was not taken stays on for a later check.
    for (const AnimatorCondition& c : chosen->conditions)
        if (c.mode == AnimatorConditionMode::If && graph().parameters()[c.parameter].type == P::Trigger)
            params_[c.parameter].b = false;
    // Without a fixed duration the value is a fraction of the clip of the state being left: 0.25
    // on a 2 s clip is 0.5 s.
    float seconds =
        chosen->hasFixedDuration ? chosen->duration : chosen->duration * clipLength(def.states[cur.state]);
    startTransition(layer, chosen->destinationState, seconds, chosen->offset);
}

void Animator::queue(Call kind, int layer, const Playback& p) {
    if (p.state < 0 || layer >= static_cast<int>(behaviours_.size()) || behaviours_[layer][p.state].empty())
        return;
    if (pending_.size() >= kMaxPendingCalls) {
        warnOnce(0x51554555,
                 fmt::format("Animator on '{}': state callbacks dropped (never evaluated)", name()));
        return;
    }
    // The info is captured now, so the callback sees the state as it was when the event happened,
    // even if the layer has moved on by the time it runs.
    pending_.push_back(PendingCall{kind, layer, p.state, infoOf(layer, p)});
}

void Animator::dispatchCalls() {
    if (pending_.empty()) return;
    // The calls are taken out of pending_ (callbacks may queue more, for the next evaluation) into a
    // list kept between evaluations, so that queueing allocates nothing once the lists have grown; a
    // callback that evaluates this Animator again dispatches its own calls from a list of its own.
    std::vector<PendingCall> nested;
    std::vector<PendingCall>& calls = dispatching_ ? nested : dispatchList_;
    calls.swap(pending_);
    const bool outer = !dispatching_;
    // Set while callbacks run, so that an evaluation started inside one takes the nested list and
    // leaves the list being walked here alone.
    dispatching_ = true;
    const uint32_t generation = generation_;
    // Kept in a local so that the check after each callback does not have to read this object.
    const ObjectId self = id();
    for (const PendingCall& call : calls) {
        if (generation != generation_) break;  // rebound by a callback: the rest belong to the old binding
        const size_t count = behaviours_[call.layer][call.state].size();
        // Counted once; the generation test in the loop stops it before the lists of a new binding
        // are indexed.
        for (size_t j = 0; j < count; ++j) {
            if (generation != generation_) break;
            // Held for the call: a callback that rebinds replaces the behaviours.
            const std::shared_ptr<StateMachineBehaviour> b = behaviours_[call.layer][call.state][j];
            const char* what = call.kind == Call::Enter    ? "OnStateEnter"
                               : call.kind == Call::Update ? "OnStateUpdate"
                                                           : "OnStateExit";
            Engine::guarded(what, *this, [&] {
                if (call.kind == Call::Enter)
                    b->OnStateEnter(*this, call.info, call.layer);
                else if (call.kind == Call::Update)
                    b->OnStateUpdate(*this, call.info, call.layer);
                else
                    b->OnStateExit(*this, call.info, call.layer);
            });
            if (!Object::resolve(self)) return;  // destroyed at once by a callback
        }
    }
    // Only the outermost dispatch resets the flag. Clearing empties the list but keeps its
    // capacity for the next evaluation.
    if (outer) {
        dispatching_ = false;
        calls.clear();
    }
}

// ---- root motion -------------------------------------------------------------------------------------

void Animator::rebuildHandlers() {
    const GameObject& go = gameObject();
    const AnimationSystem* sys = AnimationSystem::current();
    handlers_.clear();
    for (size_t i = 0; i < go.componentCount(); ++i) {
        Component& c = go.componentAt(i);
        // Both marks are permanent: a component or type found without the hook never gets it back.
        if (&c == this || !c.mayHandleAnimatorMove() || (sys && !sys->mayHandleAnimatorMove(c))) continue;
        // The position is stored so that a hand-over whose handler changes the component list
        // knows where to resume.
        handlers_.push_back(MoveHandler{&c, i});
    }
    // The component count the list was built for is what handOverRootMotion compares to tell
    // whether it still fits.
    handlersBuiltFor_ = go.componentCount();
}

// Calls OnAnimatorMove on the components from start onwards, reading the list afresh at each step
// so that changes made by a handler are followed. handled is set to true but not reset, which lets
// a caller carry over what it already found. False means this Animator was destroyed, and the
// caller must return without using it.
bool Animator::walkComponents(size_t start, bool& handled) {
    AnimationSystem* sys = AnimationSystem::current();
    GameObject& go = gameObject();
    const ObjectId self = id();
    for (size_t i = start; i < go.componentCount(); ++i) {
        Component& c = go.componentAt(i);
        if (&c == this || !c.mayHandleAnimatorMove() || !c.isActiveAndEnabled() || !c.started() ||
            c.pendingDestroy())
            continue;
        if (sys && !sys->mayHandleAnimatorMove(c)) continue;
        bool overrides = true;  // a handler that throws still counts as one
        Engine::guarded("OnAnimatorMove", c, [&] { overrides = c.invokeAnimatorMove(); });
        // Comes before anything else after the call, since a handler may destroy the Animator
        // whose walk this is.
        if (!Object::resolve(self)) return false;
        if (overrides)
            handled = true;
        else if (sys)
            sys->markNoAnimatorMove(c);
    }
    return true;
}

// Offers the motion to the components that take OnAnimatorMove, and applies it here only if none
// did and applyRootMotion is on. The cached handlers spare a walk over all components in the usual
// case.
void Animator::handOverRootMotion() {
    bool handled = false;
    if (handOverDepth_ > 0) {
        // Evaluated again from one of its own handlers: the plain walk, leaving the list to the outer
        // hand-over.
        if (!walkComponents(0, handled)) return;
        if (!handled && applyRootMotion) ApplyBuiltinRootMotion();
        return;
    }
    GameObject& go = gameObject();
    if (handlersBuiltFor_ != go.componentCount()) rebuildHandlers();
    const ObjectId self = id();
    bool dropped = false;  // a handler turned out not to override the hook
    ++handOverDepth_;
    for (size_t k = 0; k < handlers_.size(); ++k) {
        Component& c = *handlers_[k].component;
        // Checked at each call and not when the list is built, because enabling, starting or
        // destroying a component does not rebuild the list.
        if (!c.mayHandleAnimatorMove() || !c.isActiveAndEnabled() || !c.started() || c.pendingDestroy())
            continue;
        bool overrides = true;  // a handler that throws still counts as one
        Engine::guarded("OnAnimatorMove", c, [&] { overrides = c.invokeAnimatorMove(); });
        if (!Object::resolve(self)) return;  // this Animator is gone
        if (overrides) {
            handled = true;
        } else {
            // Remembered for the whole type, so other Animators leave out components of this type
            // when they build their lists.
            if (AnimationSystem* sys = AnimationSystem::current()) sys->markNoAnimatorMove(c);
            dropped = true;
        }
        if (handlersBuiltFor_ != go.componentCount()) {
            // The handler added or removed components: carry on over the object's components as
            // they are now, after the handler's position.
            const size_t next = handlers_[k].position + 1;
            // The cached list no longer fits the object, so it is marked for rebuilding at the
            // next hand-over and the walk takes over from here. The depth goes down first because
            // this path leaves without reaching the decrement below the loop.
            handlersBuiltFor_ = kHandlersStale;
            --handOverDepth_;
            if (!walkComponents(next, handled)) return;
            if (!handled && applyRootMotion) ApplyBuiltinRootMotion();
            return;
        }
    }
    --handOverDepth_;
    // Removal waits until the loop is over, as it would shift the entries that k counts through.
    if (dropped)
        std::erase_if(handlers_, [](const MoveHandler& h) { return !h.component->mayHandleAnimatorMove(); });
    if (!handled && applyRootMotion) ApplyBuiltinRootMotion();
}

// Adds the deltas to the present pose rather than setting rootPosition_ and rootRotation_, so that
// a move made by a state callback in the same evaluation is kept.
void Animator::ApplyBuiltinRootMotion() {
    if (deltaPosition_ == Vector3(0.0f) && deltaRotation_ == QuatIdentity) return;
    Transform& tr = transform();
    tr.SetPositionAndRotation(tr.position() + deltaPosition_, glm::normalize(deltaRotation_ * tr.rotation()));
}

// Mean velocity over the last evaluation: 0.07 m in 0.05 s is 1.4 m/s. Zero until one has run with
// a positive time step, since bind resets lastDt_ to 0.
Vector3 Animator::velocity() const {
    return lastDt_ > 0.0f ? deltaPosition_ / lastDt_ : Vector3(0.0f);
}

// World axis scaled by degrees per second. A rotation too small to give a dependable axis yields
// zero.
Vector3 Animator::angularVelocity() const {
    if (lastDt_ <= 0.0f) return Vector3(0.0f);
    float angle = glm::angle(deltaRotation_);
    if (angle < 1e-7f) return Vector3(0.0f);
    // An angle of 350 degrees becomes -10 about the same axis, which over 0.1 s gives -100 degrees
    // per second.
    if (angle > Mathf::PI) angle -= 2.0f * Mathf::PI;  // the short way round
    return glm::axis(deltaRotation_) * (angle * Mathf::Rad2Deg / lastDt_);
}

// Asks whether any clip of the controller carries root motion, whatever is playing now.
bool Animator::hasRootMotion() {
    if (!bound()) return false;
    for (const AnimationClip& c : runtime_->animationClips())
        if (c.hasRootMotion()) return true;
    return false;
}

// ---- reflection --------------------------------------------------------------------------------------

HP_ENUM(AnimatorCullingMode)
    .value("AlwaysAnimate", AnimatorCullingMode::AlwaysAnimate)
    .value("CullUpdateTransforms", AnimatorCullingMode::CullUpdateTransforms)
    .value("CullCompletely", AnimatorCullingMode::CullCompletely);

HP_ENUM(AnimatorUpdateMode)
    .value("Normal", AnimatorUpdateMode::Normal)
    .value("AnimatePhysics", AnimatorUpdateMode::AnimatePhysics)
    .value("UnscaledTime", AnimatorUpdateMode::UnscaledTime);

HP_REFLECT(Animator)
    .field("controller", &Animator::controller)
    .field("applyRootMotion", &Animator::applyRootMotion)
    .field("speed", &Animator::speed)
    .field("cullingMode", &Animator::cullingMode)
    .field("updateMode", &Animator::updateMode)
    .field("keepAnimatorStateOnDisable", &Animator::keepAnimatorStateOnDisable)
    .property(
        "runtimeAnimatorController",
        [](Animator& a) {
            const auto& c = a.runtimeAnimatorController();
            // A controller without a path is shown by its name instead.
            return !c ? std::string() : c->path().empty() ? c->name() : c->path();
        },
        [](Animator& a, std::string path) {
            // An empty path takes the controller away, and so does one for which the load returns
            // nothing.
            a.setRuntimeAnimatorController(path.empty() ? nullptr
                                                        : Resources::Load<RuntimeAnimatorController>(path));
        })
    .property("isInitialized", [](Animator& a) { return a.isInitialized(); })
    .property("layerCount", [](Animator& a) { return a.layerCount(); })
    .property("parameterCount", [](Animator& a) { return a.parameterCount(); })
    .property("parameters",
              [](Animator& a) -> const std::vector<AnimatorControllerParameter>& { return a.parameters(); })
    .property("currentState", [](Animator& a) { return a.GetCurrentStateName(0); })
    .property("isInTransition", [](Animator& a) { return a.layerCount() > 0 && a.IsInTransition(0); })
    .property("hasRootMotion", [](Animator& a) { return a.hasRootMotion(); })
    .property("deltaPosition", [](Animator& a) { return a.deltaPosition(); })
    .property("deltaRotation", [](Animator& a) { return a.deltaRotation(); })
    .property("rootPosition", [](Animator& a) { return a.rootPosition(); })
    .property("rootRotation", [](Animator& a) { return a.rootRotation(); })
    .op("SetTrigger", static_cast<void (Animator::*)(const std::string&)>(&Animator::SetTrigger))
    .op("ResetTrigger", static_cast<void (Animator::*)(const std::string&)>(&Animator::ResetTrigger))
    .op("Play", static_cast<void (Animator::*)(const std::string&)>(&Animator::Play))
    .op("Update", static_cast<void (Animator::*)(float)>(&Animator::Update))
    .op("Rebind", &Animator::Rebind)
    .op("WriteDefaultValues", &Animator::WriteDefaultValues)
    // Scripts read parameters by name: `expect Door.Animator.Open true`.
    .dynamic([](Animator& a, std::string_view name) -> std::optional<Value> {
        // Looks for a parameter of that name and wraps its value in the matching type; an unknown
        // name yields no value.
        for (const auto& p : a.parameters()) {
            if (p.name != name) continue;
            switch (p.type) {
                case AnimatorControllerParameterType::Float:
                    return Value(a.GetFloat(p.name));
                case AnimatorControllerParameterType::Int:
                    return Value(a.GetInteger(p.name));
                case AnimatorControllerParameterType::Bool:
                // GetBool accepts triggers too, so a trigger reads as true from being set until a
                // transition uses it or it is reset.
                case AnimatorControllerParameterType::Trigger:
                    return Value(a.GetBool(p.name));
            }
        }
        return std::nullopt;
    });

}  // namespace hp
