#pragma once
// Button: fires `onClick` when the player clicks it (through the pointer, see UI.h, or a script's
// `click`). onClick runs its authored calls first, then its run-time listeners in the order added;
// RemoveAllListeners drops the listeners and keeps the authored calls.

#include <string>

#include "platform/core/Clickable.h"
#include "platform/core/EventList.h"
#include "platform/ui/Selectable.h"

namespace hp {

class Button final : public Selectable, public Clickable {
public:
    EventList onClick;

    /// Fires onClick unless the button refuses (see Selectable::refusal; the reason goes to whyNot).
    bool Click(std::string& whyNot) override;
    /// Click() for event lists and scripts: fires onClick when accepted, otherwise does nothing.
    void Press();
};

}  // namespace hp
