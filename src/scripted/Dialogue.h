#pragma once
// Opens the dialogue panel whenever its object is shown: a cutscene or an activity shows an object
// carrying it to bring the panel up.

#include <string>

#include "platform/core/Behaviour.h"

class Dialogue : public hp::Behaviour {
public:
    /// Scene data; not used. Registered as "_Dialogue" (the C++ name avoids a reserved identifier).
    std::string Dialogue_;

    /// Sets "Open" of DialogueManager::instance->DialoguePanel's animation controller to true (nothing
    /// without a manager, a panel or a controller on it).
    void OnEnable() override;
};
