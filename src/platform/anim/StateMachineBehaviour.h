#pragma once
// StateMachineBehaviour: code attached to a state of an animation controller. A controller file names
// behaviours per state ("behaviours": ["ResetVariablesInteraction"]); every Animator playing the
// controller gets its own instance of each, created when the controller is bound (assigned, rebound).
//
// Callbacks, with the Animator that plays the state and the state's info at that moment:
//   OnStateEnter   when the state starts playing: a transition (or cross-fade) toward it begins, Play()
//                  enters it, or it is a layer's default state at the first evaluation;
//   OnStateUpdate  at every evaluation while the state plays (the source and the destination of a
//                  transition both get it), after the frame's time has advanced;
//   OnStateExit    when it stops playing: the transition away from it completes, or Play()/CrossFade()
//                  leaves it. Rebinding or replacing the controller calls no exit.
// Callbacks of one evaluation run after every layer has advanced, in the order the events happened, and
// may call back into the Animator (set parameters, Play); exceptions are logged and the rest still run.
//
// Register a type once in its .cpp:  HP_STATE_MACHINE_BEHAVIOUR(ResetVariablesInteraction);
// (HP_STATE_MACHINE_BEHAVIOUR_NAMED(Type, "Name") registers it under another name.)

#include <memory>
#include <string>
#include <string_view>

namespace hp {

class Animator;
struct AnimatorStateInfo;

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;

    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*stateInfo*/,
                              int /*layerIndex*/) {}
    virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*stateInfo*/,
                               int /*layerIndex*/) {}
    virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*stateInfo*/,
                             int /*layerIndex*/) {}

    using Factory = std::unique_ptr<StateMachineBehaviour> (*)();
    /// Registers a behaviour type under `name` (process-wide; a second registration of a name replaces
    /// the first). Returns true so it can initialise a static.
    static bool registerType(std::string name, Factory factory);
    /// A new instance of the type registered as `name`, or nullptr when none is.
    static std::unique_ptr<StateMachineBehaviour> create(std::string_view name);
    static bool isRegistered(std::string_view name);
};

}  // namespace hp

#define HP_STATE_MACHINE_BEHAVIOUR_NAMED(TYPE, NAME)                                              \
    [[maybe_unused]] static const bool HP_STATE_BEHAVIOUR_CAT(hp_state_behaviour_, __COUNTER__) = \
        ::hp::StateMachineBehaviour::registerType(                                                \
            NAME, []() -> std::unique_ptr<::hp::StateMachineBehaviour> { return std::make_unique<TYPE>(); })
#define HP_STATE_MACHINE_BEHAVIOUR(TYPE) HP_STATE_MACHINE_BEHAVIOUR_NAMED(TYPE, #TYPE)
#define HP_STATE_BEHAVIOUR_CAT2(a, b) a##b
#define HP_STATE_BEHAVIOUR_CAT(a, b) HP_STATE_BEHAVIOUR_CAT2(a, b)
