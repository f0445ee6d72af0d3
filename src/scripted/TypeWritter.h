#pragma once
// A letter-by-letter reveal on the text label of its own object: "wants to go" is typed between a
// first name and a destination. Nothing in the game starts it; with two arguments it is not an
// event-list entry, code starts it with StartSequence(texttobe(...)).

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace hp {
class GameObject;
}

class TypeWritter : public hp::Behaviour {
public:
    float delay = 0.1f;             ///< scaled seconds between two reveal steps
    std::string FullText;           ///< the text being revealed (texttobe sets it)
    std::string currentText;        ///< the revealed prefix of FullText
    hp::Ref<hp::GameObject> panal;  ///< scene reference; not used

    /// FullText = "wants to go"; for i = 0 .. its length: currentText = its first i characters, the
    /// label shows firstname + currentText + Destination (no spaces added), then waits `delay`.
    hp::Sequence texttobe(std::string firstname, std::string Destination);
};
