/*
 * Resolves anchors, pivots and scales into frames that map local units to screen pixels. frameOf()
 * climbs to a root canvas or the top of the hierarchy, and childFrame() then applies one level at
 * a time on the way back. Results are computed anew on each call, so code that handles many
 * children should get the parent's frame once and call childFrame() for each.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>

#include "platform/app/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"

namespace hp {

Rect RectFrame::screenRect() const {
    Vector2 a = toScreen(rect.min()), b = toScreen(rect.max());
    return Rect::MinMaxRect(a.x, a.y, b.x, b.y);
}

Vector2 RectFrame::toLocal(const Vector2& screen) const {
    Vector2 d = screen - origin;
    return {scale.x != 0.0f ? d.x / scale.x : 0.0f, scale.y != 0.0f ? d.y / scale.y : 0.0f};
}

RectFrame RectTransform::screenFrame() {
    RectFrame f;
    f.rect = Rect(0.0f, 0.0f, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    return f;
}

namespace {
// The frame of a root canvas: pivot at the screen centre, one local unit = the scale factor.
RectFrame canvasFrame(const Canvas& c) {
    float s = c.effectiveScaleFactor();
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    RectFrame f;
    f.origin = {w * 0.5f, h * 0.5f};
    f.scale = {s, s};
    // The rectangle is centred on the origin: a 1920 pixel wide screen at factor 2 spans -480 to
    // 480 units.
    f.rect = Rect(-w * 0.5f / s, -h * 0.5f / s, w / s, h / s);
    return f;
}
}  // namespace

RectFrame RectTransform::childFrame(const RectFrame& parent, const GameObject& child) {
    if (auto* c = child.GetComponent<Canvas>(); c && c->enabled() && c->isRootCanvas())
        return canvasFrame(*c);
    const RectTransform* rt = child.GetComponent<RectTransform>();
    if (!rt) return parent;  // passes the parent's rectangle through
    const Rect& pr = parent.rect;
    Vector2 pmin = pr.min(), psize = pr.size();
    Vector2 amin = pmin + rt->anchorMin * psize;
    Vector2 amax = pmin + rt->anchorMax * psize;
    Vector2 size = (rt->anchorMax - rt->anchorMin) * psize + rt->sizeDelta;
    // Parent x from -100 to 100, anchors 0 and 1, sizeDelta -20 and pivot 0.5 give size 180 with
    // the pivot at 0, so the local rectangle runs from -90 to 90.
    Vector2 pivotPos = amin + (amax - amin) * rt->pivot + rt->anchoredPosition;
    Vector3 ls = child.transform().localScale();
    RectFrame f;
    // The pivot is placed with the parent's scale only; the element's own localScale enters below,
    // so scaling leaves the pivot where it is.
    f.origin = parent.toScreen(pivotPos);
    f.scale = parent.scale * Vector2(ls.x, ls.y);
    f.rect = Rect(-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y);
    return f;
}

RectFrame RectTransform::frameOf(const GameObject& o) {
    if (auto* c = o.GetComponent<Canvas>(); c && c->enabled() && c->isRootCanvas()) return canvasFrame(*c);
    Transform* p = o.transform().parent();
    return childFrame(p ? frameOf(p->gameObject()) : screenFrame(), o);
}

Rect RectTransform::rect() const {
    return frameOf(gameObject()).rect;
}

Rect RectTransform::screenRect() const {
    return frameOf(gameObject()).screenRect();
}

namespace {
Vector2 parentSize(const GameObject& o) {
    Transform* p = o.transform().parent();
    return (p ? RectTransform::frameOf(p->gameObject()) : RectTransform::screenFrame()).rect.size();
}
}  // namespace

Vector2 RectTransform::offsetMin() const {
    return anchoredPosition - sizeDelta * pivot;
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition + sizeDelta * (Vector2(1.0f) - pivot);
}

void RectTransform::setOffsetMin(const Vector2& v) {
    Vector2 offset = v - offsetMin();
    // Shifting the corner by 10 at pivot 0.5 shrinks the size by 10 and moves the position by 5,
    // which leaves offsetMax unchanged.
    sizeDelta -= offset;
    anchoredPosition += offset * (Vector2(1.0f) - pivot);
}

void RectTransform::setOffsetMax(const Vector2& v) {
    Vector2 offset = v - offsetMax();
    sizeDelta += offset;
    anchoredPosition += offset * pivot;
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    if (axis != 0 && axis != 1) return;
    Vector2 ps = parentSize(gameObject());
    // The anchor box already supplies part of the length: in a 200 wide parent with anchors 0 and
    // 1, size 150 needs a sizeDelta of -50. The result holds for the parent's present size, so a
    // later parent resize changes the length again.
    sizeDelta[axis] = size - ps[axis] * (anchorMax[axis] - anchorMin[axis]);
}

}  // namespace hp
