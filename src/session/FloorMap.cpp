/*
 * Draws a top-down map from the box colliders of the room triggers, with one dot for the player
 * and one for the teacher. LateUpdate compares the triggers with those last drawn and calls
 * rebuild when they differ; rebuild measures the rooms, derives the scale and offset that toMap
 * uses, and creates the images. After that, each frame only recolours rooms and moves dots.
 */
#include "session/FloorMap.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "session/GameManager.h"
#include "session/SceneLoader.h"

using namespace hp;

namespace {
// Triggers without a box collider are dropped here, which lets rebuild use the collider without a
// null check.
std::vector<RoomTrigger*> roomTriggers() {
    std::vector<RoomTrigger*> out;
    for (RoomTrigger* r : FindObjectsOfType<RoomTrigger>(true))
        if (!r->gameObject().isAsset() && r->GetComponent<BoxCollider>()) out.push_back(r);
    return out;
}
}  // namespace

Image& FloorMap::makeImage(const char* name, const Color& c) {
    GameObject& o = GameObject::Create(name, &gameObject().scene());
    o.transform().SetParent(&transform(), false);
    auto& rt = o.AddComponent<RectTransform>();
    // Anchoring to the lower left corner makes anchoredPosition count from there, the same origin
    // toMap uses.
    rt.anchorMin = rt.anchorMax = Vector2(0.0f);
    auto& img = o.AddComponent<Image>();
    img.color = c;
    img.raycastTarget = false;
    return img;
}

void FloorMap::place(Image& image, const Vector2& centre, const Vector2& size) {
    auto* rt = image.GetComponent<RectTransform>();
    rt->anchoredPosition = centre;
    rt->sizeDelta = size;
}

// World x becomes map x and world z becomes map y; height is dropped.
Vector2 FloorMap::toMap(const Vector3& world) const {
    return offset_ + (Vector2(world.x, world.z) - worldMin_) * scale_;
}

void FloorMap::rebuild() {
    for (Room& r : rooms_)
        if (r.image) Destroy(r.image->gameObject());
    rooms_.clear();
    roomSources_.clear();
    std::vector<RoomTrigger*> triggers = roomTriggers();
    if (triggers.empty()) return;
    // Starts inside out, so the first room replaces both bounds.
    worldMin_ = Vector2(1e30f);
    worldMax_ = Vector2(-1e30f);
    for (RoomTrigger* t : triggers) {
        auto* box = t->GetComponent<BoxCollider>();
        Vector3 c = t->transform().TransformPoint(box->center);
        // Only scale enters the extent, not rotation. A mirrored object gives a negative size,
        // hence the abs below: size 4 at scale -2 is -8, which reaches 4 to each side of the
        // centre.
        Vector3 s = box->size * t->transform().lossyScale();
        Room r;
        r.min = Vector2(c.x - std::abs(s.x) * 0.5f, c.z - std::abs(s.z) * 0.5f);
        r.max = Vector2(c.x + std::abs(s.x) * 0.5f, c.z + std::abs(s.z) * 0.5f);
        worldMin_ = glm::min(worldMin_, r.min);
        worldMax_ = glm::max(worldMax_, r.max);
        rooms_.push_back(r);
        // Keeps the order in which the triggers were found, which LateUpdate compares against. The
        // sort below reorders rooms_ alone, so the two lists do not match by index afterwards.
        roomSources_.push_back(t->id());
    }
    // Fit the rooms into the element, proportions kept, centred.
    auto* rt = GetComponent<RectTransform>();
    Vector2 box = rt ? rt->rect().size() : Vector2(200.0f);
    // The lower limit avoids a division by zero when the rooms have no extent along an axis.
    Vector2 room = glm::max(worldMax_ - worldMin_, Vector2(1e-3f));
    Vector2 usable = glm::max(box - Vector2(2.0f * margin), Vector2(1.0f));
    // The tighter axis decides. In a 200 by 200 element with margin 10, rooms spanning 30 by 20
    // allow 6 and 9, so the scale is 6; they cover 180 by 120 and the offset is (10, 40).
    scale_ = std::min(usable.x / room.x, usable.y / room.y);
    offset_ = (box - room * scale_) * 0.5f;
    // Larger rooms first, so a small room drawn inside a large one (a corridor's volume) stays visible.
    std::sort(rooms_.begin(), rooms_.end(), [](const Room& a, const Room& b) {
        return (a.max.x - a.min.x) * (a.max.y - a.min.y) > (b.max.x - b.min.x) * (b.max.y - b.min.y);
    });
    for (Room& r : rooms_) {
        Image& img = makeImage("Room", roomColor);
        Vector2 a = toMap(Vector3(r.min.x, 0.0f, r.min.y)), b = toMap(Vector3(r.max.x, 0.0f, r.max.y));
        // A one-unit gap between neighbouring rooms reads as a wall.
        place(img, (a + b) * 0.5f, glm::max(b - a - Vector2(1.0f), Vector2(1.0f)));
        r.image = img;
    }
    // The dots stay on top of the rooms.
    if (student_) student_->transform().SetAsLastSibling();
    if (teacher_) teacher_->transform().SetAsLastSibling();
}

void FloorMap::LateUpdate() {
    std::vector<RoomTrigger*> triggers = roomTriggers();
    bool same = triggers.size() == roomSources_.size();
    // Only ids and their order are compared, so moving a trigger does not cause a rebuild.
    for (size_t i = 0; same && i < triggers.size(); ++i) same = triggers[i]->id() == roomSources_[i];
    if (!same) rebuild();
    if (!student_) student_ = makeImage("Student", studentColor);
    if (!teacher_) teacher_ = makeImage("Teacher", teacherColor);

    GameManager* gm = GameManager::instance.get();
    GameObject* player = gm ? gm->Player.get() : nullptr;
    GameObject* teacher = gm ? gm->Teacher.get() : nullptr;
    Vector3 here = player ? player->transform().position() : Vector3(0.0f);
    for (Room& r : rooms_) {
        if (!r.image) continue;
        // The y of min and max holds world z. Edges are inclusive, so a player on a shared border
        // lights up both rooms.
        bool in = player && here.x >= r.min.x && here.x <= r.max.x && here.z >= r.min.y && here.z <= r.max.y;
        r.image->color = in ? hereColor : roomColor;
    }
    auto dot = [&](Image& img, GameObject* who) {
        // Without rooms there is no valid scale to place a dot with, so it is hidden.
        bool shown = who && who->activeInHierarchy() && !rooms_.empty();
        img.gameObject().SetActive(shown);
        if (shown) place(img, toMap(who->transform().position()), Vector2(dotSize));
    };
    dot(*student_, player);
    dot(*teacher_, teacher);
}

HP_REFLECT(FloorMap)
    .field("margin", &FloorMap::margin)
    .field("dotSize", &FloorMap::dotSize)
    .field("roomColor", &FloorMap::roomColor)
    .field("hereColor", &FloorMap::hereColor)
    .field("studentColor", &FloorMap::studentColor)
    .field("teacherColor", &FloorMap::teacherColor);
