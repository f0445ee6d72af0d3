#pragma once
// Tells the player why the activity was lost. It watches, every frame until it has an answer, for the
// first of three ways a loss comes about and writes the matching line into the loss panel's title:
//  - a hazard got the player (the player's damage component was defeated): `hazard`, which the
//    hazard's own event list may set to name it ("You touched the live wire!");
//  - the countdown ran out: `timeUp`;
//  - the pursuer caught the player (its catch step ran): `caught`.
// The first cause seen is kept: a countdown that also runs out behind a catch does not change it.
// It decides nothing about the loss itself.

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace hp {
class Text;
}
class MyTimer;
class PlayerDamage;
class EnemySightNew;

class LossReason : public hp::Behaviour {
public:
    hp::Ref<hp::Text> title;         ///< the loss panel's title label
    hp::Ref<MyTimer> timer;          ///< the activity's countdown
    hp::Ref<PlayerDamage> damage;    ///< the player's damage component (hazards)
    hp::Ref<EnemySightNew> pursuer;  ///< the teacher
    std::string caught = "Caught by the teacher!";
    std::string timeUp = "Time ran out!";
    std::string hazard = "Ouch! That was dangerous.";

    /// The line chosen, empty while no loss has been seen.
    const std::string& reason() const { return reason_; }

    void Update() override;

private:
    std::string reason_;
};
