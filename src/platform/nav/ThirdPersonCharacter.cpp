/*
 * Turns steering wishes into rotation and displacement, in two stages per frame. Move stores a
 * wish and LateUpdate hands it to apply, which probes the ground, turns the character, handles a
 * jump, feeds the Animator and may walk. OnAnimatorMove is the other source of motion: it records
 * its frame in rootMotionFrame_, and apply reads that to leave walking out while clips drive the
 * character. Both sources end in moveBy, which picks between the body's velocity and the
 * transform.
 */
#include "platform/nav/ThirdPersonCharacter.h"

#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/time/Time.h"

namespace hp {

namespace {
// Name and type must both match, so a controller with only some of the parameters, or with one of
// another type, is left alone.
bool hasParameter(Animator& a, const char* name, AnimatorControllerParameterType type) {
    for (auto& p : a.parameters())
        if (p.name == name && p.type == type) return true;
    return false;
}
}  // namespace

void ThirdPersonCharacter::Move(const Vector3& moveIn, bool crouch, bool jump) {
    // A wish made while disabled is dropped, not stored, so it cannot fire after re-enabling.
    if (!isActiveAndEnabled()) return;
    // Two steerers in one frame must not move the body twice: keep the latest wish, apply it once, at
    // this frame's LateUpdate (or the next frame's, for a call made between frames).
    pendingJump_ = (pending_ && pendingJump_) || jump;
    pendingMove_ = moveIn;
    pendingCrouch_ = crouch;
    pending_ = true;
}

void ThirdPersonCharacter::LateUpdate() {
    if (pending_) {
        apply(pendingMove_, pendingCrouch_, pendingJump_);
    } else {
        // The crouch state carries over, so a frame without a Move does not make the character
        // stand up.
        apply(Vector3(0.0f), crouching_, false);
    }
    pending_ = false;
    pendingJump_ = false;
}

void ThirdPersonCharacter::apply(const Vector3& moveIn, bool crouch, bool jump) {
    Vector3 move = moveIn;
    if (SqrMagnitude(move) > 1.0f) move = Normalized(move);
    // Must run before the jump test and the Animator writes, which both read grounded_.
    checkGround();
    Vector3 local = transform().InverseTransformDirection(move);
    local.y = 0.0f;
    // The angle is 0 straight ahead and positive toward local +x: local (1, 0, 0) gives pi/2, or
    // 90 degrees. The threshold gives a near-zero move no turn.
    turnAmount_ = (std::fabs(local.x) + std::fabs(local.z) > 1e-6f) ? std::atan2(local.x, local.z) : 0.0f;
    // A wish to the side or behind gives 0, so the character turns on the spot before it walks.
    forwardAmount_ = std::max(0.0f, local.z);
    crouching_ = crouch;

    float dt = Time::deltaTime();
    // Blends by forward amount: with the defaults, 0.5 gives 180 + 180 * 0.5 = 270 degrees per
    // second, or 5.4 degrees in a 0.02 s frame.
    float turnSpeed = stationaryTurnSpeed + (movingTurnSpeed - stationaryTurnSpeed) * forwardAmount_;
    float maxTurn = turnSpeed * dt;
    float turnDeg = turnAmount_ * Mathf::Rad2Deg;
    // Caps the step without overshooting: at a 5.4 degree cap, a 90 degree wish turns 5.4 and a 3
    // degree wish turns 3. turnAmount_ keeps the full angle for the Animator.
    turnDeg = std::max(-maxTurn, std::min(maxTurn, turnDeg));
    if (turnDeg != 0.0f) transform().Rotate(Vec3::up, turnDeg, Space::World);

    if (jump && grounded_ && !crouch) {
        if (Rigidbody* body = GetComponent<Rigidbody>(); body && !body->isKinematic) {
            Vector3 v = body->velocity();
            // Replaces the vertical speed instead of adding to it, and keeps the horizontal speed.
            body->setVelocity({v.x, jumpPower, v.z});
            // Cleared before setAnimatorParameters so that it reports the jump in this same frame.
            grounded_ = false;
        }
    }
    setAnimatorParameters(jump);

    // Without root motion from the animation (none this frame or last), walk at walkSpeed.
    Animator* anim = GetComponent<Animator>();
    // Motion recorded in frame 41 still counts in frame 42 (42 >= 42) but not in 43, so it does
    // not matter which of OnAnimatorMove and LateUpdate runs first. 0 means never recorded.
    bool rootMotionActive = useRootMotion && anim && anim->isActiveAndEnabled() &&
                            rootMotionFrame_ + 1 >= static_cast<uint64_t>(Time::frameCount()) &&
                            rootMotionFrame_ != 0;
    if (!rootMotionActive && forwardAmount_ > 0.0f) {
        // Uses the facing after the turn above, so the path curves toward the wish.
        moveBy(transform().forward() * (forwardAmount_ * walkSpeed * moveSpeedMultiplier * dt));
    }
}

void ThirdPersonCharacter::OnAnimatorMove() {
    Animator* anim = GetComponent<Animator>();
    if (!anim || !useRootMotion || !enabled()) return;
    Vector3 delta = anim->deltaPosition();
    delta.y = 0.0f;
    // A clip that barely moves does not mark the frame, which leaves walkSpeed in charge.
    if (SqrMagnitude(delta) <= 1e-12f) return;
    rootMotionFrame_ = static_cast<uint64_t>(Time::frameCount());
    moveBy(delta * moveSpeedMultiplier);
}

void ThirdPersonCharacter::OnDisable() {
    pending_ = false;
    pendingJump_ = false;
    forwardAmount_ = 0.0f;
    turnAmount_ = 0.0f;
    // Writes plain zeros, without the 0.1 and dt arguments that setAnimatorParameters passes.
    if (Animator* anim = GetComponent<Animator>()) {
        if (hasParameter(*anim, "Forward", AnimatorControllerParameterType::Float))
            anim->SetFloat("Forward", 0.0f);
        if (hasParameter(*anim, "Turn", AnimatorControllerParameterType::Float)) anim->SetFloat("Turn", 0.0f);
    }
}

void ThirdPersonCharacter::checkGround() {
    // Starts 0.1 above the position so the ray does not begin at floor level; the same 0.1 is
    // added to its length, so it reaches groundCheckDistance below.
    Vector3 origin = transform().position() + Vector3(0.0f, 0.1f, 0.0f);
    auto hit = Physics::Raycast(origin, Vec3::down, 0.1f + groundCheckDistance);
    grounded_ = hit.has_value() || !GetComponent<Rigidbody>() || GetComponent<Rigidbody>()->isKinematic;
}

void ThirdPersonCharacter::setAnimatorParameters(bool jump) {
    Animator* anim = GetComponent<Animator>();
    if (!anim || !anim->isActiveAndEnabled()) return;
    float dt = Time::deltaTime();
    if (hasParameter(*anim, "Forward", AnimatorControllerParameterType::Float))
        anim->SetFloat("Forward", forwardAmount_, 0.1f, dt);
    if (hasParameter(*anim, "Turn", AnimatorControllerParameterType::Float))
        anim->SetFloat("Turn", turnAmount_, 0.1f, dt);
    if (hasParameter(*anim, "Crouch", AnimatorControllerParameterType::Bool))
        anim->SetBool("Crouch", crouching_);
    if (hasParameter(*anim, "OnGround", AnimatorControllerParameterType::Bool))
        anim->SetBool("OnGround", grounded_);
    if (hasParameter(*anim, "Jump", AnimatorControllerParameterType::Float))
        anim->SetFloat("Jump", jump && !grounded_ ? jumpPower : 0.0f);
}

void ThirdPersonCharacter::moveBy(const Vector3& delta) {
    Rigidbody* body = GetComponent<Rigidbody>();
    if (body && !body->isKinematic && body->enabled()) {
        float dt = Time::deltaTime();
        if (dt > 0.0f) {
            // A displacement becomes the speed that covers it in this frame: 0.04 m in 0.02 s is 2
            // m/s. The body's own y speed stays, so falls and jumps continue.
            Vector3 v = delta / dt;
            body->setVelocity({v.x, body->velocity().y, v.z});
        }
        // Also taken when dt is 0, so a dynamic body is never moved through its transform here.
        return;
    }
    transform().setPosition(transform().position() + delta);
}

HP_REFLECT(ThirdPersonCharacter)
    .field("movingTurnSpeed", &ThirdPersonCharacter::movingTurnSpeed)
    .field("stationaryTurnSpeed", &ThirdPersonCharacter::stationaryTurnSpeed)
    .field("walkSpeed", &ThirdPersonCharacter::walkSpeed)
    .field("moveSpeedMultiplier", &ThirdPersonCharacter::moveSpeedMultiplier)
    .field("jumpPower", &ThirdPersonCharacter::jumpPower)
    .field("groundCheckDistance", &ThirdPersonCharacter::groundCheckDistance)
    .field("useRootMotion", &ThirdPersonCharacter::useRootMotion)
    .property("forwardAmount", [](ThirdPersonCharacter& c) { return c.forwardAmount(); })
    .property("turnAmount", [](ThirdPersonCharacter& c) { return c.turnAmount(); })
    .property("isGrounded", [](ThirdPersonCharacter& c) { return c.isGrounded(); });

}  // namespace hp
