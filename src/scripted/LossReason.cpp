/*
 * Polls the three loss sources until one fills reason_, which then stops the polling.
 */
#include "scripted/LossReason.h"

#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"
#include "pursuer/EnemySightNew.h"
#include "session/MyTimer.h"
#include "session/PlayerDamage.h"

void LossReason::Update() {
    if (!reason_.empty()) return;
    // The order settles ties: if Die is set in the frame where the timer expires, hazard is chosen
    // over timeUp.
    if (damage && damage->Die)
        reason_ = hazard;
    else if (timer && timer->expired())
        reason_ = timeUp;
    else if (pursuer && pursuer->state == states::ATTACK)
        reason_ = caught;
    if (!reason_.empty() && title) title->text = reason_;
}

HP_REFLECT(LossReason)
    .field("title", &LossReason::title)
    .field("timer", &LossReason::timer)
    .field("damage", &LossReason::damage)
    .field("pursuer", &LossReason::pursuer)
    .field("caught", &LossReason::caught)
    .field("timeUp", &LossReason::timeUp)
    .field("hazard", &LossReason::hazard);
