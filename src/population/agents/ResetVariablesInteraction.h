#pragma once
// ResetVariablesInteraction: a state behaviour of the citizens' animation controller. When a state
// carrying it is exited, the booleans "ataca", "mate", "interact", "noInitiativeWin",
// "noInitiativeLose", "initiativeWin" and "initiativeLose" are set off.

#include "platform/anim/StateMachineBehaviour.h"

class ResetVariablesInteraction : public hp::StateMachineBehaviour {
public:
    void OnStateExit(hp::Animator& animator, const hp::AnimatorStateInfo& stateInfo, int layerIndex) override;
};
