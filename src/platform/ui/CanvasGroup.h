#pragma once
// CanvasGroup: settings shared by an element and everything below it. Groups combine down the
// hierarchy: alphas multiply, interactable and blocksRaycasts are and-ed, and a group with
// ignoreParentGroups stops the walk at itself. Only enabled groups count.

#include "platform/core/Behaviour.h"

namespace hp {

class GameObject;

/// The combined effect of every group above an element (the element's own object included).
struct CanvasGroupState {
    float alpha = 1.0f;          ///< product of the groups' alphas, 0..1
    bool interactable = true;    ///< false when any group is not interactable
    bool blocksRaycasts = true;  ///< false when any group lets the pointer through
};

class CanvasGroup final : public Behaviour {
public:
    bool interactable = true;         ///< widgets below accept clicks and input
    bool blocksRaycasts = true;       ///< graphics below can be hit by the pointer
    bool ignoreParentGroups = false;  ///< groups above this one have no effect below it

    /// Opacity multiplied into every graphic below, 0..1.
    float alpha() const { return alpha_; }
    /// Sets the opacity, clamped to 0..1 (NaN counts as 0).
    void setAlpha(float value);

    /// Combined state of the groups on `o` and its ancestors.
    static CanvasGroupState combinedFor(const GameObject& o);
    /// The state below `o` given the state above it (one step of the walk down a hierarchy).
    static CanvasGroupState apply(const CanvasGroupState& above, const GameObject& o);

private:
    friend struct UiReflection;
    float alpha_ = 1.0f;
};

}  // namespace hp
