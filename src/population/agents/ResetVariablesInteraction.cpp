/*
 * One loop clears seven flags whichever state or layer is being left; the strings must match the
 * controller's parameter names letter for letter.
 */
#include "population/agents/ResetVariablesInteraction.h"

#include "platform/anim/Animator.h"

void ResetVariablesInteraction::OnStateExit(hp::Animator& animator, const hp::AnimatorStateInfo&, int) {
    for (const char* flag : {"ataca", "mate", "interact", "noInitiativeWin", "noInitiativeLose",
                             "initiativeWin", "initiativeLose"})
        animator.SetBool(flag, false);
}

HP_STATE_MACHINE_BEHAVIOUR(ResetVariablesInteraction);
