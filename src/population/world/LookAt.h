#pragma once
// LookAt: turns a citizen face to face with its interaction partner (rotation steps through the
// citizen's Navigation, then a snap once "frente_a_frente"), and takes the animation's pose while
// it rotates for an interaction.

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace hp {
class Animator;
class GameObject;
}  // namespace hp
class GajoCitizen;

class LookAt : public hp::Behaviour {
public:
    hp::Ref<hp::GameObject> head;  ///< the child named "Head" (set by the citizen)
    hp::Ref<hp::Animator> anim;    ///< the object's animation controller
    hp::Ref<GajoCitizen> gajo;     ///< the citizen
    int layerIndex = 0;            ///< no use
    float speed = 0.0f;            ///< degrees per second of the slow turn (0.5)
    float step = 0.0f;             ///< no use
    float angulo = 0.0f;           ///< no use
    hp::Vector3 targetDir{0.0f};   ///< flat direction to the partner
    bool isRotating = false;       ///< turning toward the partner by animation
    float dotOrientacoes = 0.0f;   ///< forward · (own − partner), or 999 back to back

    /// LookAt needs an animation controller on its object: one is added when missing.
    void Awake() override;
    /// Freezes the body's vertical position; finds the citizen and the animation controller.
    void Start() override;
    /// Called every frame while the citizen interacts: orientation, rotation step and snap.
    void rotateBodyToPartner();
    void OnAnimatorMove() override;

private:
    void determineOrientation(GajoCitizen& partner);
    void snapToInteractor(float dot);
};
