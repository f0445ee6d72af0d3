/*
 * Converts between input axes and ground directions and steers the character on the same object.
 * axesFrame supplies one basis for both ways: Update goes from axes to world, axesFor from world
 * to axes, so a caller that overrides the axes gets the direction it asked for.
 */
#include "platform/nav/ThirdPersonUserControl.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/nav/ThirdPersonCharacter.h"
#include "platform/scene/Visual.h"

namespace hp {

void ThirdPersonUserControl::axesFrame(Vector3& forward, Vector3& right) const {
    forward = Vec3::forward;
    right = Vec3::right;
    if (Camera* cam = Camera::main()) {
        Vector3 f = cam->transform().forward();
        f.y = 0.0f;
        // A camera looking straight down has no flat forward to normalise, so the world axes stay.
        if (SqrMagnitude(f) > 1e-6f) {
            forward = Normalized(f);
            right = Cross(Vec3::up, forward);
        }
    }
}

Vector2 ThirdPersonUserControl::axesFor(const Vector3& worldDirection) const {
    Vector3 f, r;
    axesFrame(f, r);
    Vector3 d = worldDirection;
    d.y = 0.0f;
    d = Normalized(d);
    return {Dot(d, r), Dot(d, f)};
}

void ThirdPersonUserControl::Update() {
    ThirdPersonCharacter* mover = GetComponent<ThirdPersonCharacter>();
    if (!mover) return;
    Vector3 f, r;
    axesFrame(f, r);
    Vector3 move = f * Input::GetAxis("Vertical") + r * Input::GetAxis("Horizontal");
    mover->Move(move, Input::GetKey(KeyCode::C), Input::GetKeyDown(KeyCode::Space));
}

HP_REFLECT(ThirdPersonUserControl);

}  // namespace hp
