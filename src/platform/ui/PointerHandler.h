#pragma once
// Widgets that follow a pressed pointer (sliders, scroll views) implement PointerHandler. The pointer
// dispatch (UI.h) offers each event to the nearest enabled handler on the hit object or an ancestor.
// Positions are screen pixels (bottom-left origin).

#include "platform/core/Math.h"

namespace hp {

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    /// The pointer went down over this widget; return true to take the press (a slider jumps there).
    virtual bool OnPointerDown(const Vector2& /*screenPos*/) { return false; }
    /// The pressed pointer started to move; return true to follow it with OnDrag until release.
    virtual bool OnBeginDrag(const Vector2& /*screenPos*/) { return false; }
    /// The followed pointer moved to screenPos, by delta pixels since the last call.
    virtual void OnDrag(const Vector2& /*screenPos*/, const Vector2& /*delta*/) {}
    /// The followed pointer was released (or its touch cancelled).
    virtual void OnEndDrag(const Vector2& /*screenPos*/) {}
};

}  // namespace hp
