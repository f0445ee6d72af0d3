#pragma once
// Canvas: the root of a screen-space interface. Everything below a canvas object is laid out in canvas
// units inside the whole screen and drawn and hit-tested in canvas order.
//
// Scale: with ScaleWithScreenSize (the default) a reference resolution is fitted to the screen
// (Screen::width/height): factor = 2^lerp(log2(W / refW), log2(H / refH), matchWidthOrHeight), so at
// 1280x720 with the default reference one canvas unit is one pixel. ConstantPixelSize uses
// `scaleFactor` as given. Factors that come out <= 0 or not finite count as 1.
//
// Order: canvases draw by ascending sortingOrder, the higher on top; with equal orders the canvas
// enabled later is on top. Only root canvases (no enabled Canvas above them) order anything: a canvas
// nested in another is drawn as part of its parent. A disabled Canvas component hides nothing but is
// not a root: its elements are then placed as elements under no canvas and are neither drawn nor hit.

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace hp {

class GameObject;

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas final : public Behaviour {
public:
    int sortingOrder = 0;  ///< higher draws on top of lower
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1280.0f, 720.0f};  ///< canvas units of a reference screen
    float matchWidthOrHeight = 0.0f;               ///< 0 = fit the width, 1 = fit the height
    float scaleFactor = 1.0f;                      ///< screen pixels per unit (ConstantPixelSize)

    /// Screen pixels per canvas unit for the current screen size (> 0).
    float effectiveScaleFactor() const;
    /// True when no enabled Canvas sits on an ancestor of this one.
    bool isRootCanvas() const;
    /// Order number of the last enable (ties between equal sortingOrders go to the higher).
    uint64_t enableSerial() const { return enableSerial_; }

    /// The root canvas an object belongs to (the top-most enabled Canvas on it or an ancestor), or
    /// nullptr when there is none.
    static Canvas* rootOf(const GameObject& o);

    void OnEnable() override;

private:
    uint64_t enableSerial_ = 0;
};

}  // namespace hp
