#pragma once
// ThirdPersonCharacter: turns a desired velocity into animated movement of a character.
//
// Move(move, crouch, jump) is called every frame by whoever steers the character (a player's input,
// the pursuer's path agent). Move only records the wish: the character is turned and moved once per
// frame, in its LateUpdate, from the latest Move of that frame, however many callers or step loops
// called it (a jump asked for by any of them is kept). A frame without a Move stands still. The move
// vector (world space, length 0..1; longer ones are normalised) becomes a turn toward its direction and
// a forward amount; the character turns at up to movingTurnSpeed / stationaryTurnSpeed degrees per
// second and moves forward by root motion of its Animator when the playing clips carry any, otherwise
// at walkSpeed × forward amount metres per second (so with walkSpeed 1 it walks at the length of the
// move vector, in m/s). Animator parameters "Forward", "Turn" (floats), "Crouch", "OnGround" (bools)
// and "Jump" (float) are written once per frame when the controller has them. A kinematic body (or
// none) is moved through its transform; a dynamic body gets the velocity. Disabling the component
// stops it and drops a pending move.

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace hp {

class ThirdPersonCharacter : public Behaviour {
public:
    float movingTurnSpeed = 360.0f;      ///< degrees per second when moving at full forward amount
    float stationaryTurnSpeed = 180.0f;  ///< degrees per second when turning on the spot
    float walkSpeed = 2.0f;              ///< metres per second at forward amount 1 without root motion
    float moveSpeedMultiplier = 1.0f;    ///< scales both kinds of movement
    float jumpPower = 6.0f;              ///< upward speed of a jump, m/s (dynamic bodies only)
    float groundCheckDistance = 0.3f;    ///< metres below the feet that still count as ground
    bool useRootMotion = true;           ///< take forward motion from the Animator when it has any

    /// Steers for this frame: `move` in world space (metres per second direction, length 0..1). Applied
    /// in this frame's LateUpdate; a later Move in the same frame replaces it.
    void Move(const Vector3& move, bool crouch, bool jump);

    /// Forward amount (0..1) and turn amount (radians, signed) applied in the latest frame.
    float forwardAmount() const { return forwardAmount_; }
    float turnAmount() const { return turnAmount_; }
    bool isGrounded() const { return grounded_; }
    bool crouching() const { return crouching_; }

    void LateUpdate() override;
    void OnAnimatorMove() override;
    void OnDisable() override;

private:
    void apply(const Vector3& move, bool crouch, bool jump);
    void checkGround();
    void setAnimatorParameters(bool jump);
    void moveBy(const Vector3& delta);
    float forwardAmount_ = 0.0f;
    float turnAmount_ = 0.0f;
    bool grounded_ = true;
    bool crouching_ = false;
    uint64_t rootMotionFrame_ = 0;  // frame in which root motion last moved the character
    // The latest Move of the frame, waiting for LateUpdate.
    Vector3 pendingMove_{0.0f};
    bool pendingCrouch_ = false;
    bool pendingJump_ = false;
    bool pending_ = false;  // a Move arrived since the last LateUpdate
};

}  // namespace hp
