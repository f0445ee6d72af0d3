#pragma once
// Graphic: the base of everything an interface draws (Text, Image). A graphic is drawn when it is
// enabled, its object is active in the hierarchy and it sits below a root Canvas; it can be hit by the
// pointer when `raycastTarget` is set and no CanvasGroup above it lets the pointer through.

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/ui/UiTypes.h"

namespace hp {

class RectTransform;
class Canvas;

class Graphic : public Behaviour {
public:
    Color color{1, 1, 1, 1};    ///< multiplied into what is drawn; alpha 0..1
    bool raycastTarget = true;  ///< the pointer can hit this graphic

    /// The RectTransform on the same object, or nullptr.
    RectTransform* rectTransform() const;
    /// The root canvas this graphic belongs to, or nullptr.
    Canvas* canvas() const;
    /// The graphic's rectangle in screen pixels (bottom-left origin).
    Rect screenRect() const;

    /// Preferred layout size on an axis (0 = width, 1 = height) in canvas units; < 0 = no opinion.
    virtual float preferredSize(int /*axis*/) const { return -1.0f; }

protected:
    Graphic() = default;
};

}  // namespace hp
