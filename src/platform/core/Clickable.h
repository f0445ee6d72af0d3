#pragma once
// Something a player can tap or click (buttons and other widgets implement it). Scripts' `click` and
// the window's pointer reach widgets through this interface.

#include <string>

namespace hp {

class Clickable {
public:
    virtual ~Clickable() = default;
    /// Performs a click as a player's tap would. Returns false with the reason when the widget refuses it
    /// (hidden, not interactable).
    virtual bool Click(std::string& whyNot) = 0;
};

}  // namespace hp
