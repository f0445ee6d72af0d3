/*
 * Turns the Animator's state into a position. Awake() stores the open position, LateUpdate() moves
 * openness_ in linear steps towards 0 or 1, and place() eases that value and writes
 * anchoredPosition. Without an initialized Animator the target is 0, so the element stays closed.
 */
#include "platform/ui/PanelSlide.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"

namespace hp {

void PanelSlide::Awake() {
    // Must be read before place() overwrites anchoredPosition with the shifted one.
    if (auto* rt = GetComponent<RectTransform>()) openPosition_ = rt->anchoredPosition;
    openness_ = 0.0f;
    if (auto* a = GetComponent<Animator>(); a && a->isInitialized()) {
        AnimatorStateInfo now = a->GetCurrentAnimatorStateInfo(0);
        if (now.IsName(openState)) openness_ = 1.0f;
    }
    place();
}

void PanelSlide::LateUpdate() {
    bool covered = std::any_of(coveredBy.begin(), coveredBy.end(),
                               [](const Ref<GameObject>& o) { return o && o->activeInHierarchy(); });
    float target = 0.0f;
    if (auto* a = GetComponent<Animator>(); a && a->isInitialized()) {
        // During a transition the next state counts, so the glide starts together with the
        // cross-fade.
        AnimatorStateInfo s =
            a->IsInTransition(0) ? a->GetNextAnimatorStateInfo(0) : a->GetCurrentAnimatorStateInfo(0);
        if (s.IsName(openState)) target = 1.0f;
    }
    if (covered) {
        openness_ = 0.0f;
    } else if (slideSeconds <= 0.0f) {
        openness_ = target;
    } else {
        // With 0.2 seconds and a frame of 0.05 the step is 0.25, four frames for a full glide.
        float step = Time::deltaTime() / slideSeconds;
        openness_ =
            target > openness_ ? std::min(target, openness_ + step) : std::max(target, openness_ - step);
    }
    place();
}

void PanelSlide::place() {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    float t = openness_;
    // Smoothstep: t = 0.25 gives 0.0625 * 2.5 = 0.156, while 0 and 1 map to themselves.
    float eased = t * t * (3.0f - 2.0f * t);
    rt->anchoredPosition = openPosition_ + closedOffset * (1.0f - eased);
}

HP_REFLECT(PanelSlide)
    .field("openState", &PanelSlide::openState)
    .field("closedOffset", &PanelSlide::closedOffset)
    .field("slideSeconds", &PanelSlide::slideSeconds)
    .field("coveredBy", &PanelSlide::coveredBy);

}  // namespace hp
