/*
 * Decides whether a widget accepts input and which colour it shows, and runs the toggle's state
 * changes. A click on a Toggle first asks refusal(), then goes through setIsOn, so clicks and code
 * changes share one event path.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Toggle.h"

namespace hp {

bool Selectable::IsInteractable() const {
    return interactable && CanvasGroup::combinedFor(gameObject()).interactable;
}

std::string Selectable::refusal() const {
    if (!gameObject().activeInHierarchy()) return "hidden";
    if (!enabled()) return "disabled";
    if (!interactable) return "not interactable";
    CanvasGroupState g = CanvasGroup::combinedFor(gameObject());
    if (!g.blocksRaycasts) return "blocked by a CanvasGroup";
    if (!g.interactable) return "not interactable (CanvasGroup)";
    return {};
}

Color Selectable::tint() const {
    Color c = IsInteractable() ? colors.normalColor : colors.disabledColor;
    float m = colors.colorMultiplier;
    return {c.r * m, c.g * m, c.b * m, c.a * m};
}

// ---- Toggle ----

void Toggle::setIsOn(bool value) {
    if (isOn_ == value) return;
    isOn_ = value;
    // The graphic is updated before the listeners run, so they find the check mark already
    // matching the new state.
    updateGraphic();
    onValueChanged.Invoke(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn_ = value;
    // Runs even when the value is unchanged, which brings a graphic that was switched separately
    // back in line.
    updateGraphic();
}

bool Toggle::Click(std::string& whyNot) {
    whyNot = refusal();
    if (!whyNot.empty()) return false;
    setIsOn(!isOn_);
    return true;
}

void Toggle::OnEnable() {
    updateGraphic();
}

void Toggle::updateGraphic() {
    if (Graphic* g = graphic.get()) g->setEnabled(isOn_);
}

}  // namespace hp
