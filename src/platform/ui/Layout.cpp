/*
 * Measures what elements ask for and then writes anchors, sizes and positions into their
 * RectTransforms. Requests are gathered from the bottom up: sizesOf() asks a group for its sizes,
 * and the group asks sizesOf() for each child it controls. Placement runs from the top down,
 * because a child's rectangle depends on its parent's finished one. Nothing is cached, so each
 * measurement reads the current state of the hierarchy.
 */
#include "platform/ui/Layout.h"

#include <algorithm>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace hp {

namespace layout {

LayoutSizes sizesOf(const GameObject& o, int axis) {
    // Each request takes the answer of the highest priority (LayoutElement 1, content 0) that has one
    // (>= 0); equal priorities take the largest answer.
    float best[3] = {-1.0f, -1.0f, -1.0f};
    int priority[3] = {-1, -1, -1};
    auto offer = [&](int p, float mn, float pref, float flex) {
        float v[3] = {mn, pref, flex};
        for (int k = 0; k < 3; ++k) {
            // Written as a negated test so that NaN is skipped along with negative "no opinion"
            // values.
            if (!(v[k] >= 0.0f)) continue;
            // A LayoutElement minimum of 20 beats a group's 50 by priority, whatever the component
            // order; between two content answers of 30 and 40, 40 wins.
            if (p > priority[k] || (p == priority[k] && v[k] > best[k])) {
                best[k] = v[k];
                priority[k] = p;
            }
        }
    };
    for (size_t i = 0; i < o.componentCount(); ++i) {
        Component& c = o.componentAt(i);
        if (!c.enabled()) continue;
        if (auto* g = dynamic_cast<HorizontalOrVerticalLayoutGroup*>(&c)) {
            LayoutSizes s = g->sizes(axis);
            offer(0, s.min, s.preferred, s.flexible);
        } else if (auto* gr = dynamic_cast<Graphic*>(&c)) {
            float pref = gr->preferredSize(axis);
            if (pref >= 0.0f) offer(0, 0.0f, pref, -1.0f);
        } else if (auto* le = dynamic_cast<LayoutElement*>(&c)) {
            offer(1, axis == 0 ? le->minWidth : le->minHeight,
                  axis == 0 ? le->preferredWidth : le->preferredHeight,
                  axis == 0 ? le->flexibleWidth : le->flexibleHeight);
        }
    }
    LayoutSizes s;
    s.min = std::max(best[0], 0.0f);
    // Preferred never ends up below the minimum: min 50 with preferred 30 reports 50 for both.
    s.preferred = std::max(s.min, std::max(best[1], 0.0f));
    s.flexible = std::max(best[2], 0.0f);
    return s;
}

namespace {
// Fitters run before groups because arrangeChildren() reads this object's own rectangle, which a
// fitter may just have changed. Children come last, so they measure themselves against the size
// their parent gave them.
void visit(GameObject& o) {
    if (!o.activeInHierarchy()) return;
    for (ContentSizeFitter* f : o.GetComponents<ContentSizeFitter>())
        if (f->enabled()) f->fit();
    for (HorizontalOrVerticalLayoutGroup* g : o.GetComponents<HorizontalOrVerticalLayoutGroup>())
        if (g->enabled()) g->arrangeChildren();
    Transform& t = o.transform();
    for (size_t i = 0; i < t.childCount(); ++i) visit(t.GetChild(i)->gameObject());
}
}  // namespace

void rebuild(GameObject& root) {
    visit(root);
}

}  // namespace layout

namespace {

struct Child {
    GameObject* object;
    RectTransform* rt;
};

// Collects the children that take part, in hierarchy order. sizes() and arrangeChildren() both use
// it, so the measured total covers exactly the children that get placed.
std::vector<Child> layoutChildren(const GameObject& group) {
    std::vector<Child> out;
    Transform& t = group.transform();
    for (size_t i = 0; i < t.childCount(); ++i) {
        GameObject& c = t.GetChild(i)->gameObject();
        if (!c.activeInHierarchy()) continue;
        auto* rt = c.GetComponent<RectTransform>();
        if (!rt) continue;
        auto* le = c.GetComponent<LayoutElement>();
        if (le && le->enabled() && le->ignoreLayout) continue;
        out.push_back({&c, rt});
    }
    return out;
}

float alignmentOn(TextAnchor a, int axis) {
    int v = static_cast<int>(a);
    return axis == 0 ? static_cast<float>(v % 3) * 0.5f : static_cast<float>(v / 3) * 0.5f;
}

}  // namespace

// Sums the children along the group's direction and takes the largest across it. A column with 10
// + 10 vertical padding, spacing 5 and heights 30 and 40 asks for 20 + 30 + 5 + 40 = 95; its width
// is the widest child plus horizontal padding.
LayoutSizes HorizontalOrVerticalLayoutGroup::sizes(int axis) const {
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    // True for y in a column and for x in a row.
    bool along = (axis == 1) == vertical_;
    RectFrame frame = RectTransform::frameOf(gameObject());
    std::vector<Child> children = layoutChildren(gameObject());
    LayoutSizes total{pad, pad, 0.0f};
    for (size_t i = 0; i < children.size(); ++i) {
        LayoutSizes s;
        if (control) {
            s = layout::sizesOf(*children[i].object, axis);
        } else {
            float size = RectTransform::childFrame(frame, *children[i].object).rect.size()[axis];
            s = {size, size, 0.0f};
        }
        if (expand) s.flexible = std::max(s.flexible, 1.0f);
        if (along) {
            float gap = i > 0 ? spacing : 0.0f;
            total.min += s.min + gap;
            total.preferred += s.preferred + gap;
            total.flexible += s.flexible;
        } else {
            total.min = std::max(total.min, s.min + pad);
            total.preferred = std::max(total.preferred, s.preferred + pad);
            total.flexible = std::max(total.flexible, s.flexible);
        }
    }
    total.preferred = std::max(total.preferred, total.min);
    return total;
}

void HorizontalOrVerticalLayoutGroup::arrangeChildren() {
    RectFrame frame = RectTransform::frameOf(gameObject());
    Vector2 size = frame.rect.size();
    std::vector<Child> children = layoutChildren(gameObject());
    // Anchor every child to the top-left corner, keeping its current size.
    for (Child& c : children) {
        // Measured before the anchors change, since the size depends on them: a child stretched
        // over a 200 wide group with sizeDelta 0 is 200 wide and would otherwise collapse to 0.
        // Once both anchors coincide, sizeDelta is the size itself, which the code below relies
        // on.
        Vector2 current = RectTransform::childFrame(frame, *c.object).rect.size();
        c.rt->anchorMin = c.rt->anchorMax = Vector2(0.0f, 1.0f);
        c.rt->sizeDelta = current;
    }
    // Places a child at `pos` (from the left or top edge) with `sz` on the axis.
    auto place = [](RectTransform& rt, int axis, float pos, float sz) {
        rt.sizeDelta[axis] = sz;
        // y points up while pos counts down from the top edge, hence the minus signs: pos 10, size
        // 30 and pivot 0.5 give -25.
        rt.anchoredPosition[axis] = axis == 0 ? pos + sz * rt.pivot.x : -pos - sz * (1.0f - rt.pivot.y);
    };
    for (int axis = 0; axis < 2; ++axis) {
        bool control = axis == 0 ? childControlWidth : childControlHeight;
        bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
        float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
        float start = static_cast<float>(axis == 0 ? padding.left : padding.top);
        float align = alignmentOn(childAlignment, axis);
        auto childSizes = [&](const Child& c) {
            LayoutSizes s;
            if (control) {
                s = layout::sizesOf(*c.object, axis);
            } else {
                float v = c.rt->sizeDelta[axis];
                s = {v, v, 0.0f};
            }
            if (expand) s.flexible = std::max(s.flexible, 1.0f);
            return s;
        };
        // `required` excludes padding. In a 200 wide group with padding 10 + 10, 100 required and
        // align 0.5 start at 10 + (200 - 120) * 0.5 = 50.
        auto startOffset = [&](float required) { return start + (size[axis] - (required + pad)) * align; };
        bool along = (axis == 1) == vertical_;
        if (!along) {
            float inner = size[axis] - pad;
            for (Child& c : children) {
                LayoutSizes s = childSizes(c);
                // Across the direction each child is sized alone. With inner 180, minimum 50 and
                // preferred 100, a child gets 100, or the full 180 if it is flexible.
                float required = Mathf::Clamp(inner, s.min, s.flexible > 0.0f ? size[axis] : s.preferred);
                float offset = startOffset(required);
                if (control)
                    place(*c.rt, axis, offset, required);
                else
                    place(*c.rt, axis, offset + (required - c.rt->sizeDelta[axis]) * align,
                          c.rt->sizeDelta[axis]);
            }
            continue;
        }
        LayoutSizes total = sizes(axis);
        float pos = start;
        float flexMultiplier = 0.0f;
        float surplus = size[axis] - total.preferred;
        if (surplus > 0.0f) {
            // Without flexible children the whole run shifts by the alignment; otherwise the
            // surplus becomes a rate per flexible unit, so 60 over flexible sizes 1 and 2 adds 20
            // and 40. The padding is subtracted because startOffset adds it again.
            if (total.flexible == 0.0f)
                pos = startOffset(total.preferred - pad);
            else
                flexMultiplier = surplus / total.flexible;
        }
        // How far the children grow from minimum to preferred: a size of 150 between totals 100
        // and 200 gives 0.5. Equal totals keep 0, which avoids dividing by zero. Below the total
        // minimum it is also 0, so the children overflow rather than shrink further.
        float minMaxLerp = 0.0f;
        if (total.min != total.preferred)
            minMaxLerp = Mathf::Clamp01((size[axis] - total.min) / (total.preferred - total.min));
        for (Child& c : children) {
            LayoutSizes s = childSizes(c);
            float sz = s.min + (s.preferred - s.min) * minMaxLerp + s.flexible * flexMultiplier;
            if (control)
                place(*c.rt, axis, pos, sz);
            else
                place(*c.rt, axis, pos + (sz - c.rt->sizeDelta[axis]) * align, c.rt->sizeDelta[axis]);
            // Advances by the slot, not by the child's own size: an uncontrolled 40 long child in
            // a 70 long slot is aligned inside it, and the next slot still starts after 70.
            pos += sz + spacing;
        }
    }
}

void ContentSizeFitter::fit() {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    for (int axis = 0; axis < 2; ++axis) {
        FitMode m = axis == 0 ? horizontalFit : verticalFit;
        if (m == FitMode::Unconstrained) continue;
        LayoutSizes s = layout::sizesOf(gameObject(), axis);
        // Goes through the setter because with stretched anchors sizeDelta alone is not the size.
        rt->SetSizeWithCurrentAnchors(axis, m == FitMode::MinSize ? s.min : s.preferred);
    }
}

}  // namespace hp
