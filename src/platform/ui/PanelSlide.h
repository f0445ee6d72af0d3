#pragma once
// PanelSlide: slides its element in and out after the Animator on the same object. While the state
// machine is in (or cross-fading into) `openState` the element glides to its authored place; in any
// other state it glides to the authored place plus `closedOffset`, out of sight. The glide takes
// `slideSeconds` of scaled time with an ease in and out, so a panel opened behind a near-frozen time
// scale (the pause and end panels) stays where it is. While one of `coveredBy` is active the element
// is put out of sight at once: a full-screen panel is never drawn over a panel left open.
//
// Units: canvas units (closedOffset), seconds (slideSeconds). The authored place is the element's
// anchoredPosition when the component wakes.

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace hp {

class GameObject;

class PanelSlide final : public Behaviour {
public:
    std::string openState = "Opened";        ///< the Animator state in which the element shows
    Vector2 closedOffset{-700.0f, 0.0f};     ///< where "closed" is, from the authored place
    float slideSeconds = 0.2f;               ///< length of one glide (<= 0: no glide)
    std::vector<Ref<GameObject>> coveredBy;  ///< panels that send the element away while shown

    /// 0 when out of sight, 1 when fully in place.
    float openness() const { return openness_; }

    void Awake() override;
    void LateUpdate() override;

private:
    void place();
    Vector2 openPosition_{0.0f};
    float openness_ = 0.0f;
};

}  // namespace hp
