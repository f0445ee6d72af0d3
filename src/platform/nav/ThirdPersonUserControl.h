#pragma once
// ThirdPersonUserControl: feeds a player's movement input to the ThirdPersonCharacter on the same
// object. The axes "Horizontal" and "Vertical" (keys, an on-screen stick or a script's axis override)
// make a move relative to the main camera's view flattened onto the ground (the world axes when there
// is no camera): forward is "Vertical", right is "Horizontal". Space jumps, C crouches.

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace hp {

class ThirdPersonUserControl : public Behaviour {
public:
    /// The ground-plane forward and right directions the axes map to this frame (unit length).
    void axesFrame(Vector3& forward, Vector3& right) const;
    /// The axis values (Horizontal, Vertical) that make the character move along the world direction.
    Vector2 axesFor(const Vector3& worldDirection) const;

    void Update() override;
};

}  // namespace hp
