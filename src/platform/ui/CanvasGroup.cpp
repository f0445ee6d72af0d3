/*
 * Folds group settings from the hierarchy's root down to an object, with apply() as the single
 * step that combinedFor() repeats.
 */
#include "platform/ui/CanvasGroup.h"

#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Transform.h"

namespace hp {

void CanvasGroup::setAlpha(float value) {
    alpha_ = std::isnan(value) ? 0.0f : Mathf::Clamp01(value);
}

CanvasGroupState CanvasGroup::apply(const CanvasGroupState& above, const GameObject& o) {
    CanvasGroupState s = above;
    for (CanvasGroup* g : o.GetComponents<CanvasGroup>()) {
        if (!g->enabled()) continue;
        // Also discards groups already folded in from this same object, so component order matters
        // here.
        if (g->ignoreParentGroups) s = CanvasGroupState{};
        s.alpha *= g->alpha();
        s.interactable = s.interactable && g->interactable;
        s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
    }
    return s;
}

CanvasGroupState CanvasGroup::combinedFor(const GameObject& o) {
    std::vector<const GameObject*> chain;
    for (Transform* t = &o.transform(); t; t = t->parent()) chain.push_back(&t->gameObject());
    CanvasGroupState s;
    // Walks the chain backwards, root first, so a reset drops only what lies above it. Alphas 0.5
    // then 0.5 give 0.25.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) s = apply(s, **it);
    return s;
}

}  // namespace hp
