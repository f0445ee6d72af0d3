#include "session/PlayCamera.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/time/Time.h"
#include "platform/ui/UI.h"

using namespace hp;

void PlayCamera::Start() {
    if (!view && transform().childCount() > 0) view = Ref<Transform>(transform().GetChild(0));
    distance = std::clamp(distance, minDistance, maxDistance);
    if (view) {
        view->setLocalRotation(QuatIdentity);
        view->setLocalPosition({0.0f, 0.0f, -distance});
        writtenZ_ = -distance;
    }
}

void PlayCamera::SnapBehind() {
    if (!target) return;
    yaw_ = target->eulerAngles().y;
    lastTarget_ = target->position();
    placed_ = true;
    place(true);
}

void PlayCamera::LateUpdate() {
    if (!target || !target->gameObject().activeInHierarchy()) return;

    // Zoom: whatever moved the view along its axis since the rig last placed it changes the distance.
    if (view)
        distance = std::clamp(distance + (writtenZ_ - view->localPosition().z), minDistance, maxDistance);

    // Drag to look: only a press that did not land on the interface starts a drag.
    bool pressed = Input::GetMouseButtonDown(0) || Input::GetMouseButtonDown(1);
    if (pressed) dragging_ = !UI::hitTest(Input::mousePosition());
    if (!Input::GetMouseButton(0) && !Input::GetMouseButton(1)) dragging_ = false;
    if (dragging_ && !pressed) {
        yaw_ += Input::GetAxis("Mouse X") * orbitSpeed;
        pitch = std::clamp(pitch - Input::GetAxis("Mouse Y") * orbitSpeed, minPitch, maxPitch);
    }

    Vector3 at = target->position();
    if (!placed_ || Distance(at, lastTarget_) > snapDistance) {
        SnapBehind();
        return;
    }
    lastTarget_ = at;
    place(false);
}

namespace {

// Metres from `pivot` along `back` to the first static collider within `reach`; nullopt when clear.
// Bodies (the characters, props that move) never block the view.
std::optional<float> wallBehind(const Vector3& pivot, const Vector3& back, float reach) {
    for (const RaycastHit& hit : Physics::RaycastAll(pivot, back, reach, Physics::DefaultRaycastLayers,
                                                     QueryTriggerInteraction::Ignore))
        if (!hit.rigidbody()) return hit.distance;
    return std::nullopt;
}

}  // namespace

void PlayCamera::place(bool cut) {
    Vector3 pivot = target->position() + Vec3::up * (pivotHeight * target->lossyScale().y);
    auto backAt = [&](float p) { return Euler(p, yaw_, 0.0f) * -Vec3::forward; };
    // A wall behind the player: first climb over it (steeper, up to maxPitch), and only when that
    // does not clear it either, keep the chosen pitch and close in.
    // A pitch is clear when neither the pivot nor the player's middle is hidden from the camera there.
    Vector3 middle = Lerp(target->position(), pivot, 0.5f);
    auto hidden = [&](float p) {
        if (wallBehind(pivot, backAt(p), distance + wallMargin)) return true;
        Vector3 toEye = pivot + backAt(p) * distance - middle;
        return wallBehind(middle, toEye, Magnitude(toEye)).has_value();
    };
    float want = pitch;
    if (view && hidden(pitch))
        for (float p = pitch + 10.0f; p <= maxPitch + 1e-3f; p += 10.0f)
            if (!hidden(p)) {
                want = p;
                break;
            }
    if (cut)
        shownPitch_ = want;
    else  // ease toward it, about 90 % of the way in a quarter second
        shownPitch_ += (want - shownPitch_) * (1.0f - std::exp(-10.0f * Time::deltaTime()));
    Quaternion rot = Euler(shownPitch_, yaw_, 0.0f);
    transform().SetPositionAndRotation(pivot, rot);
    if (!view) return;
    float d = distance;
    if (auto wall = wallBehind(pivot, backAt(shownPitch_), distance + wallMargin))
        d = std::clamp(*wall - wallMargin, 0.3f, distance);
    view->setLocalPosition({0.0f, 0.0f, -d});
    writtenZ_ = -d;
}

HP_REFLECT(PlayCamera)
    .field("target", &PlayCamera::target)
    .field("view", &PlayCamera::view)
    .field("pivotHeight", &PlayCamera::pivotHeight)
    .field("pitch", &PlayCamera::pitch)
    .field("minPitch", &PlayCamera::minPitch)
    .field("maxPitch", &PlayCamera::maxPitch)
    .field("distance", &PlayCamera::distance)
    .field("minDistance", &PlayCamera::minDistance)
    .field("maxDistance", &PlayCamera::maxDistance)
    .field("orbitSpeed", &PlayCamera::orbitSpeed)
    .field("snapDistance", &PlayCamera::snapDistance)
    .field("wallMargin", &PlayCamera::wallMargin)
    .op("SnapBehind", &PlayCamera::SnapBehind);
