#pragma once
// Automatic layout: layout groups place their children in a row or a column, ContentSizeFitter sizes
// an element to what its content asks for, and LayoutElement overrides what an element asks for.
//
// Every element reports a minimum, a preferred and a flexible size per axis, taken from its enabled
// LayoutElement (values >= 0), else from a layout group, a Text or an Image with a sprite on it (the
// largest answer), else 0. A group adds its padding and spacing to its children's sizes. The UI system
// runs the layout once per frame after LateUpdate (and before every hit test and draw list), parents
// before children: a fitter first sizes its own element, then a group places its children.
//
// Placing a child sets its anchors to the group's top-left corner (anchorMin = anchorMax = (0, 1)) and
// its anchoredPosition; with childControlWidth/Height the group also sets its size (between minimum and
// preferred, plus a share of any surplus by flexible size), otherwise the child keeps its size.
// childForceExpand gives every child a flexible size of at least 1, so surplus space is shared.
// Inactive children and children whose LayoutElement has ignoreLayout are left alone.

#include "platform/core/Behaviour.h"
#include "platform/ui/UiTypes.h"

namespace hp {

class GameObject;
class RectTransform;

/// Size requests of an element on one axis, canvas units.
struct LayoutSizes {
    float min = 0.0f;
    float preferred = 0.0f;
    float flexible = 0.0f;
};

class LayoutElement final : public Behaviour {
public:
    bool ignoreLayout = false;  ///< the parent's layout group leaves this element alone
    float minWidth = -1.0f;     ///< < 0 = no opinion
    float minHeight = -1.0f;
    float preferredWidth = -1.0f;
    float preferredHeight = -1.0f;
    float flexibleWidth = -1.0f;
    float flexibleHeight = -1.0f;
};

/// The column (vertical) or row (horizontal) layout; use VerticalLayoutGroup or HorizontalLayoutGroup.
class HorizontalOrVerticalLayoutGroup : public Behaviour {
public:
    RectOffset padding;
    float spacing = 0.0f;  ///< canvas units between neighbours
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;

    /// True for a column (children top to bottom), false for a row (left to right).
    bool isVertical() const { return vertical_; }
    /// The group's own size requests on an axis (0 = x, 1 = y).
    LayoutSizes sizes(int axis) const;
    /// Places the children inside the group's current rectangle.
    void arrangeChildren();

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

private:
    bool vertical_;
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

enum class FitMode { Unconstrained, MinSize, PreferredSize };

/// Sizes its own element to its minimum or preferred size on the chosen axes.
class ContentSizeFitter final : public Behaviour {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    /// Applies the fit now (the UI system calls it in its layout pass).
    void fit();
};

namespace layout {
/// The size requests of an object on an axis (0 = x, 1 = y), by the rules above.
LayoutSizes sizesOf(const GameObject& o, int axis);
/// Runs the layout of an object's hierarchy (fitters and groups, parents first; active objects only).
void rebuild(GameObject& root);
}  // namespace layout

}  // namespace hp
