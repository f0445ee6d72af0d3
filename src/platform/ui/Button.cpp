/*
 * Press and Click share one path: a non-empty refusal() reason stops onClick from firing.
 */
#include "platform/ui/Button.h"

namespace hp {

bool Button::Click(std::string& whyNot) {
    whyNot = refusal();
    if (!whyNot.empty()) return false;
    onClick.Invoke();
    return true;
}

void Button::Press() {
    std::string ignored;
    Click(ignored);
}

}  // namespace hp
