#pragma once
// Toggle: an on/off switch. A click flips isOn; every change of isOn fires onValueChanged with the new
// value and shows or hides `graphic` (the check mark) by enabling or disabling it.

#include <string>

#include "platform/core/Clickable.h"
#include "platform/ui/EventListOf.h"
#include "platform/ui/Selectable.h"

namespace hp {

class Toggle final : public Selectable, public Clickable {
public:
    Ref<Graphic> graphic;  ///< enabled while on
    EventListOf<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    /// Sets the state; a change fires onValueChanged(value). No change, no event.
    void setIsOn(bool value);
    /// Sets the state without firing onValueChanged.
    void SetIsOnWithoutNotify(bool value);

    /// Flips isOn unless refused (see Selectable::refusal).
    bool Click(std::string& whyNot) override;
    void OnEnable() override;

private:
    friend struct UiReflection;
    void updateGraphic();
    bool isOn_ = true;
};

}  // namespace hp
