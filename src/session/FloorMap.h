#pragma once
// The map in the top-right box of the gameplay HUD: the rooms of the loaded environment seen from
// above (one rectangle per room trigger volume, the room the student is in lighter), the student as a
// blue dot and the teacher as a red one. It draws with plain interface images that it keeps as
// children of its own element, so the element's group opacity (hidden during cutscenes) applies.
//
// World x runs to the right of the map and world z up it. The rooms are fitted into the element with
// `margin` canvas units to spare, keeping their proportions; they are read when the component starts
// and again whenever the set of rooms changes.

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace hp {
class GameObject;
class Image;
}  // namespace hp

class FloorMap : public hp::Behaviour {
public:
    float margin = 8.0f;                              ///< canvas units kept free at the edges
    float dotSize = 12.0f;                            ///< canvas units
    hp::Color roomColor{0.55f, 0.58f, 0.62f, 0.85f};  ///< a room
    hp::Color hereColor{0.85f, 0.88f, 0.92f, 0.95f};  ///< the room the student is in
    hp::Color studentColor{0.2f, 0.55f, 1.0f, 1.0f};
    hp::Color teacherColor{1.0f, 0.15f, 0.1f, 1.0f};

    /// Where a world point falls on the map, in canvas units from the element's lower-left corner.
    hp::Vector2 toMap(const hp::Vector3& world) const;
    /// Rooms on the map (after the latest update).
    int roomCount() const { return static_cast<int>(rooms_.size()); }

    void LateUpdate() override;

private:
    struct Room {
        hp::Vector2 min, max;  // world x/z
        hp::Ref<hp::Image> image;
    };
    void rebuild();
    hp::Image& makeImage(const char* name, const hp::Color& c);
    void place(hp::Image& image, const hp::Vector2& centre, const hp::Vector2& size);
    std::vector<Room> rooms_;
    std::vector<hp::ObjectId> roomSources_;
    hp::Ref<hp::Image> student_, teacher_;
    hp::Vector2 worldMin_{0.0f}, worldMax_{1.0f};
    float scale_ = 1.0f;
    hp::Vector2 offset_{0.0f};
};
