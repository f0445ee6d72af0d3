/*
 * Scrolls by shifting the content's anchoredPosition. Drags and the normalized setters take the
 * same path: moveContent applies a screen-space delta, clampContent closes any gap it opened, and
 * onValueChanged then reports the resulting position. No bounds are cached; bounds() measures the
 * frames anew at each step, so the clamp sees the move made just before it.
 */
#include "platform/ui/ScrollRect.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace hp {

namespace {
constexpr float kEpsilon = 0.001f;

RectFrame parentFrame(const GameObject& o) {
    Transform* p = o.transform().parent();
    return p ? RectTransform::frameOf(p->gameObject()) : RectTransform::screenFrame();
}
}  // namespace

ScrollRect::Bounds ScrollRect::bounds() const {
    Bounds b;
    RectTransform* c = content.get();
    if (!c) return b;
    RectTransform* v = viewport.get();
    b.view = RectTransform::frameOf(v ? v->gameObject() : gameObject()).screenRect();
    Rect cr = c->screenRect();
    // Content smaller than the view counts as view-sized, grown around its pivot (so it stays put at
    // the side its pivot names).
    Vector2 pos = cr.min(), size = cr.size();
    for (int axis = 0; axis < 2; ++axis) {
        float excess = b.view.size()[axis] - size[axis];
        if (excess > 0.0f) {
            // With a view 100 wide, content 60 wide and pivot 1, the excess is 40 and min moves
            // back by 40, so the right edge stays put. Pivot 0 leaves min alone and grows the far
            // side.
            pos[axis] -= excess * c->pivot[axis];
            size[axis] = b.view.size()[axis];
        }
    }
    b.content = Rect(pos.x, pos.y, size.x, size.y);
    b.ok = true;
    return b;
}

float ScrollRect::normalized(int axis) const {
    Bounds b = bounds();
    if (!b.ok) return 0.0f;
    float hidden = b.content.size()[axis] - b.view.size()[axis];
    float viewMin = b.view.min()[axis], contentMin = b.content.min()[axis];
    // Nothing is hidden here, so the division below would be by about zero. The answer becomes 1
    // if the content starts before the view and 0 otherwise.
    if (hidden <= kEpsilon) return viewMin > contentMin + kEpsilon ? 1.0f : 0.0f;
    // For a view at 0..100 and content at -50..250, hidden is 200 and the result is 50 / 200 =
    // 0.25.
    return (viewMin - contentMin) / hidden;
}

void ScrollRect::setNormalized(int axis, float value) {
    if (std::isnan(value)) return;
    Bounds b = bounds();
    if (!b.ok) return;
    float hidden = b.content.size()[axis] - b.view.size()[axis];
    // This is the inverse of normalized(): with 200 pixels hidden and the view starting at 0, a
    // value of 0.25 puts the content's min at -50.
    float wantedMin = b.view.min()[axis] - value * hidden;
    Vector2 delta(0.0f);
    delta[axis] = wantedMin - b.content.min()[axis];
    // A request that is already met neither moves the content nor fires the event.
    if (std::fabs(delta[axis]) < kEpsilon) return;
    moveContent(delta);
    clampContent();
    onValueChanged.Invoke(normalizedPosition());
}

float ScrollRect::horizontalNormalizedPosition() const {
    return normalized(0);
}
float ScrollRect::verticalNormalizedPosition() const {
    return normalized(1);
}
void ScrollRect::setHorizontalNormalizedPosition(float value) {
    setNormalized(0, value);
}
void ScrollRect::setVerticalNormalizedPosition(float value) {
    setNormalized(1, value);
}
void ScrollRect::setNormalizedPosition(const Vector2& value) {
    setNormalized(0, value.x);
    setNormalized(1, value.y);
}

void ScrollRect::moveContent(const Vector2& screenDelta) {
    RectTransform* c = content.get();
    if (!c) return;
    RectFrame pf = parentFrame(c->gameObject());
    for (int axis = 0; axis < 2; ++axis) {
        // anchoredPosition is in the parent's units, so 20 screen pixels under a scale of 2 become
        // 10 units. An axis with zero scale is skipped, as it cannot be divided by.
        if (pf.scale[axis] != 0.0f) c->anchoredPosition[axis] += screenDelta[axis] / pf.scale[axis];
    }
}

void ScrollRect::clampContent() {
    if (movementType == MovementType::Unrestricted) return;
    Bounds b = bounds();
    if (!b.ok) return;
    Vector2 offset(0.0f);
    for (int axis = 0; axis < 2; ++axis) {
        if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) continue;
        float minOffset = b.view.min()[axis] - b.content.min()[axis];
        float maxOffset = b.view.max()[axis] - b.content.max()[axis];
        // A negative minOffset is a gap at the left or bottom: view 0..100 with content 20..320
        // gives -20, which pulls the content back. A positive maxOffset is a gap at the right or
        // top. bounds() makes the content at least view-sized, so both gaps cannot be open
        // together.
        if (minOffset < -kEpsilon)
            offset[axis] = minOffset;
        else if (maxOffset > kEpsilon)
            offset[axis] = maxOffset;
    }
    if (offset != Vector2(0.0f)) moveContent(offset);
}

bool ScrollRect::OnBeginDrag(const Vector2& /*screenPos*/) {
    // Returning false lets the UI system offer the drag to the next handler, on this object or
    // further up.
    return isActiveAndEnabled() && content;
}

void ScrollRect::OnDrag(const Vector2& /*screenPos*/, const Vector2& delta) {
    Vector2 d(horizontal ? delta.x : 0.0f, vertical ? delta.y : 0.0f);
    if (d == Vector2(0.0f)) return;
    moveContent(d);
    clampContent();
    onValueChanged.Invoke(normalizedPosition());
}

}  // namespace hp
