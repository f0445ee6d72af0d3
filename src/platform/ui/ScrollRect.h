#pragma once
// Scroll views: ScrollRect moves its `content` inside its `viewport` (dragged by the pointer or set
// through the normalized positions), and RectMask2D clips what is drawn and hit below it to its own
// rectangle (put one on the viewport so scrolled-out rows can be neither seen nor clicked).
//
// Normalized positions: 0 shows the content's left / bottom edge, 1 its right / top edge. Clamped and
// Elastic views keep the content covering the viewport (Elastic snaps back at once; there is no
// spring); content smaller than the viewport stays at the side its pivot names. Unrestricted views
// never correct the content.

#include "platform/core/Object.h"
#include "platform/ui/EventListOf.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"

namespace hp {

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect final : public Behaviour, public PointerHandler {
public:
    Ref<RectTransform> content;   ///< the moving element (usually with a layout group and a fitter)
    Ref<RectTransform> viewport;  ///< the visible window; empty = this object's own rectangle
    bool horizontal = true;       ///< the content may move sideways
    bool vertical = true;         ///< the content may move up and down
    MovementType movementType = MovementType::Elastic;
    EventListOf<Vector2> onValueChanged;  ///< fired with normalizedPosition after the content moved

    /// 0..1 when the content is larger than the viewport along the axis; otherwise 0 or 1.
    float horizontalNormalizedPosition() const;
    float verticalNormalizedPosition() const;
    Vector2 normalizedPosition() const {
        return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
    }
    /// Moves the content so the position reads `value` (then kept in bounds unless Unrestricted).
    void setHorizontalNormalizedPosition(float value);
    void setVerticalNormalizedPosition(float value);
    void setNormalizedPosition(const Vector2& value);
    /// Pulls the content back inside the viewport (Clamped and Elastic); the UI system calls it after
    /// every layout pass.
    void clampContent();

    bool OnBeginDrag(const Vector2& screenPos) override;
    void OnDrag(const Vector2& screenPos, const Vector2& delta) override;

private:
    struct Bounds {
        Rect view;
        Rect content;  // screen pixels, grown to the view's size around the content's pivot
        bool ok = false;
    };
    Bounds bounds() const;
    void moveContent(const Vector2& screenDelta);
    float normalized(int axis) const;
    void setNormalized(int axis, float value);
};

/// Clips the graphics below it (drawing and hit testing) to its own rectangle.
class RectMask2D final : public Behaviour {};

}  // namespace hp
