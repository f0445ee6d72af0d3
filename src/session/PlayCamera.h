#pragma once
// The gameplay scene's play camera: a rig that follows the player from behind and above.
//
// The rig object sits at a pivot above the followed object and is turned by (pitch, yaw); the camera
// object `view` is its child at local (0, 0, -distance) looking at the pivot, so the camera's own
// forward always points at the player. What moves it:
//  - the player: the pivot follows the target every frame (after every Update, so the picture and the
//    movement input of ThirdPersonUserControl agree on the camera of the frame just played);
//  - the mouse: while a mouse button that went down off the interface is held, "Mouse X" turns the rig
//    about the vertical axis and "Mouse Y" tilts it (`orbitSpeed` degrees per pixel), so moving the
//    pointer to a button does not swing the view;
//  - the wheel: `camerazoom` on the camera object dollies it along its forward; the rig reads that move
//    back as a change of `distance` (clamped to minDistance..maxDistance);
//  - walls: when a static collider lies between the camera and the pivot (or the player's middle,
//    halfway between the feet and the pivot), the rig first tilts steeper
//    (in 10 degree steps up to maxPitch) to look over it, easing there over about a quarter second;
//    when no tilt clears it the camera closes in in front of it. A wall behind the player never hides
//    the player; characters and other bodies never move the camera.
// The yaw is not tied to the player's facing (the player turns to where it walks, the camera stays,
// as an orbit camera does), except on a cut: at the first frame and whenever the target jumps more
// than `snapDistance` metres in one frame (an activity placing the player at its start), the rig
// turns to look along the target's facing. While the target is inactive (a cutscene hides the
// player) the rig holds still. The cutscene camera outranks it by its Camera depth while shown.

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace hp {
class Transform;
}

class PlayCamera : public hp::Behaviour {
public:
    hp::Ref<hp::Transform> target;  ///< the object followed (the player)
    hp::Ref<hp::Transform> view;    ///< the camera object, a child of the rig (default: the first child)
    float pivotHeight = 1.5f;       ///< metres above the target's origin, times its scale
    float pitch = 40.0f;            ///< degrees below the horizon
    float minPitch = 10.0f, maxPitch = 75.0f;
    float distance = 7.0f;  ///< metres from the pivot to the camera when no wall is in the way
    float minDistance = 2.0f, maxDistance = 14.0f;
    float orbitSpeed = 0.25f;   ///< degrees per pixel of mouse motion while dragging
    float snapDistance = 3.0f;  ///< metres the target may move in one frame before the view cuts
    float wallMargin = 0.3f;    ///< metres kept between the camera and a wall that pulled it in

    /// Degrees about the vertical axis the rig looks along (0 = north, +z).
    float yaw() const { return yaw_; }
    /// Turns the rig to look along the target's facing and moves it there now.
    void SnapBehind();

    void Start() override;
    void LateUpdate() override;

private:
    void place(bool cut);

    float yaw_ = 0.0f;
    hp::Vector3 lastTarget_{0.0f};
    bool placed_ = false;
    bool dragging_ = false;
    float writtenZ_ = 0.0f;    // the view's local z as the rig last set it
    float shownPitch_ = 0.0f;  // pitch drawn now (steeper than `pitch` while climbing over a wall)
};
