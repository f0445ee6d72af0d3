#pragma once
// Stages the player's defeat for scripted hazards: a hit sound, one of three damage overlays and a
// ragdoll copy of the player's body thrown forward (once).

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace hp {
class GameObject;
class AudioSource;
}  // namespace hp

class PlayerDamage : public hp::Behaviour {
public:
    hp::Ref<hp::GameObject> ragDoll;          ///< ragdoll copy of the player's body
    hp::Ref<hp::GameObject> player;           ///< taken from the session controller at start
    bool Die = false;                         ///< set when the player is defeated
    hp::Ref<PlayerDamage> instance;           ///< this component, set at start
    hp::Ref<hp::AudioSource> hitSound;        ///< the component's own audio source
    hp::Ref<hp::GameObject> PlayerPosition;   ///< where the ragdoll is placed
    hp::AudioClip hit;                        ///< clip put into playdamage at start
    hp::Ref<hp::AudioSource> playdamage;      ///< the component's own audio source, loaded with hit
    hp::Ref<hp::GameObject> damageImages;     ///< children 1..3 are the overlays
    std::vector<hp::AudioClip> damageSounds;  ///< not used

    /// A scripted hazard defeats the player.
    void playerDie();
    /// The ragdoll looks at this component's position raised by 1, then is thrown.
    void PlayerDieThroughZombie();

    void Start() override;

private:
    void RagdollStep();
    bool ragDollActive = true;  // the ragdoll can still be used (once)
};
