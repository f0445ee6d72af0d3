/*
 * Keeps an edited string, its focus flag and the two widgets that show it in step. The setters,
 * typing and Backspace all go through apply(), which cuts to the limit, compares with the stored
 * text, refreshes the widgets and only then fires onValueChanged. Activation tells the current
 * UISystem which field has the focus; disabling the component ends the edit.
 */
#include "platform/ui/InputField.h"

#include "platform/core/GameObject.h"
#include "platform/ui/UI.h"

namespace hp {

namespace {
// Byte length of the first `limit` UTF-8 code points of s (the whole string when shorter).
size_t prefixBytes(const std::string& s, size_t limit) {
    size_t points = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        // With limit 2, "aéb" (4 bytes) returns 3: the two-byte é counts once, so the cut never
        // splits a code point.
        if (points == limit) return i;
        ++points;
    }
    return s.size();
}
}  // namespace

void InputField::apply(std::string value, bool notify) {
    if (characterLimit_ > 0) value.resize(prefixBytes(value, static_cast<size_t>(characterLimit_)));
    // Compared after the cut, so typing into a full field fires no event.
    if (value == text_) {
        updateShown();
        return;
    }
    text_ = std::move(value);
    updateShown();
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::setText(const std::string& value) {
    apply(value, true);
}

void InputField::SetTextWithoutNotify(const std::string& value) {
    apply(value, false);
}

void InputField::setCharacterLimit(int limit) {
    characterLimit_ = limit < 0 ? 0 : limit;
    apply(text_, true);
}

void InputField::updateShown() {
    if (Text* t = textComponent.get()) t->text = text_;
    if (Graphic* p = placeholder.get()) p->setEnabled(text_.empty());
}

void InputField::ActivateInputField() {
    if (focused_ || !refusal().empty()) return;
    focused_ = true;
    if (UISystem* ui = UISystem::current()) ui->setFocus(this);
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the event, so a listener that calls this again stops at the guard and
    // onEndEdit fires once per edit.
    focused_ = false;
    // Another field may already hold the focus and must keep it.
    if (UISystem* ui = UISystem::current(); ui && ui->focusedField() == this) ui->setFocus(nullptr);
    onEndEdit.Invoke(text_);
}

void InputField::AppendText(const std::string& typed) {
    if (!focused_ || typed.empty()) return;
    apply(text_ + typed, true);
}

void InputField::Backspace() {
    if (!focused_ || text_.empty()) return;
    size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
    apply(text_.substr(0, i), true);
}

bool InputField::Click(std::string& whyNot) {
    whyNot = refusal();
    if (!whyNot.empty()) return false;
    ActivateInputField();
    return true;
}

void InputField::OnEnable() {
    apply(text_, false);
}

void InputField::OnDisable() {
    DeactivateInputField();
}

}  // namespace hp
