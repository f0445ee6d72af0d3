#pragma once
// RectTransform: the rectangle of an interface element, a component beside the object's Transform.
//
// The usual anchor model: inside the parent's rectangle, anchorMin/anchorMax (normalized) mark an
// anchor box; the element's size is the anchor box's size plus sizeDelta, and its pivot (normalized
// inside the element) sits at the anchor box's pivot point plus anchoredPosition. Units are canvas
// units (screen pixels divided by the canvas scale factor, see Canvas.h). The Transform's localScale
// (x, y) scales the element and its children about the pivot; its position and rotation are ignored
// for elements with a RectTransform.
//
// Screen rectangles are in screen pixels, origin bottom-left, y up (Input's pointer space). They are
// computed from the ancestors up to the root Canvas: an ancestor without a RectTransform passes its
// parent's rectangle through unchanged, and an element under no canvas is placed in the whole screen
// at scale 1.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/UiTypes.h"

namespace hp {

class GameObject;

/// Maps an element's local space to the screen: screen = origin + scale * local (per axis).
struct RectFrame {
    Vector2 origin{0.0f, 0.0f};  ///< screen pixels of the element's local origin (its pivot)
    Vector2 scale{1.0f, 1.0f};   ///< screen pixels per local unit
    Rect rect;                   ///< the element's rectangle in its local space
    /// The rectangle in screen pixels (normalized when a scale is negative).
    Rect screenRect() const;
    /// A local point in screen pixels, and back (a zero scale maps back to 0).
    Vector2 toScreen(const Vector2& local) const { return origin + scale * local; }
    Vector2 toLocal(const Vector2& screen) const;
};

class RectTransform final : public Component {
public:
    RectTransform() = default;

    Vector2 anchorMin{0.5f, 0.5f};         ///< normalized position in the parent of the anchor box's min
    Vector2 anchorMax{0.5f, 0.5f};         ///< normalized position in the parent of the anchor box's max
    Vector2 pivot{0.5f, 0.5f};             ///< normalized point of the element that the position moves
    Vector2 anchoredPosition{0.0f, 0.0f};  ///< pivot offset from the anchor box's pivot point, canvas units
    Vector2 sizeDelta{100.0f, 100.0f};     ///< size minus the anchor box's size, canvas units

    /// The element's rectangle in its own space (relative to the pivot), canvas units.
    Rect rect() const;
    /// The element's rectangle on the screen (pixels, bottom-left origin).
    Rect screenRect() const;
    /// The lower-left corner relative to the anchor box's lower-left corner, canvas units.
    Vector2 offsetMin() const;
    /// The upper-right corner relative to the anchor box's upper-right corner, canvas units.
    Vector2 offsetMax() const;
    /// Moves the lower-left / upper-right corner keeping the other one fixed.
    void setOffsetMin(const Vector2& v);
    void setOffsetMax(const Vector2& v);
    /// Makes the element `size` canvas units long on an axis (0 = x, 1 = y) with the current anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);

    /// The screen frame of an object's local space (any object: one without a RectTransform passes
    /// its parent's rectangle through).
    static RectFrame frameOf(const GameObject& o);
    /// The frame of `child` from its parent's frame (no walk up the hierarchy).
    static RectFrame childFrame(const RectFrame& parent, const GameObject& child);
    /// The frame of the whole screen at scale 1 (the root of elements under no canvas).
    static RectFrame screenFrame();

protected:
    bool canDisable() const override { return false; }
};

}  // namespace hp
