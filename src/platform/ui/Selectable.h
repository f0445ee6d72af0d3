#pragma once
// Selectable: the base of widgets a player operates (Button, Toggle, Slider, InputField). It carries
// the interactable flag, the graphic it tints by state and the checks shared by every widget.

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiTypes.h"

namespace hp {

class Selectable : public Behaviour {
public:
    bool interactable = true;    ///< accepts the player's input
    Ref<Graphic> targetGraphic;  ///< tinted by `colors` (disabledColor while not interactable)
    ColorBlock colors;

    /// interactable and every CanvasGroup above allows interaction.
    bool IsInteractable() const;
    /// Why a player's action on this widget is refused now, or an empty string when it is accepted:
    /// "hidden" (object not active in the hierarchy), "disabled" (component disabled),
    /// "not interactable", "blocked by a CanvasGroup" (blocksRaycasts false above it) or
    /// "not interactable (CanvasGroup)".
    std::string refusal() const;
    /// The colour state multiplied into targetGraphic now (normal or disabled, times colorMultiplier).
    Color tint() const;

protected:
    Selectable() = default;
};

}  // namespace hp
