#pragma once
// InputField: an editable line of text. A click (pointer or script `click`) focuses it; while focused,
// typed text (UI::typeText) is appended and Backspace removes the last character; Return, a press
// elsewhere or DeactivateInputField() ends the edit and fires onEndEdit with the text. Every change of
// the text, typed or set, fires onValueChanged with the new text. characterLimit (> 0) caps the length
// in characters (UTF-8 code points); 0 means no limit. The text is mirrored into textComponent, and
// placeholder is shown only while the text is empty.

#include <string>

#include "platform/core/Clickable.h"
#include "platform/core/Object.h"
#include "platform/ui/EventListOf.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace hp {

class InputField final : public Selectable, public Clickable {
public:
    Ref<Text> textComponent;   ///< shows the text
    Ref<Graphic> placeholder;  ///< enabled while the text is empty
    EventListOf<std::string> onValueChanged;
    EventListOf<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    /// Sets the text (cut to characterLimit); fires onValueChanged when it changes.
    void setText(const std::string& value);
    /// Sets the text without firing onValueChanged.
    void SetTextWithoutNotify(const std::string& value);
    int characterLimit() const { return characterLimit_; }
    /// Sets the limit (negative counts as 0) and cuts the text to it (firing onValueChanged if cut).
    void setCharacterLimit(int limit);

    bool isFocused() const { return focused_; }
    /// Focuses the field for typing (ignored when it refuses input, see Selectable::refusal).
    void ActivateInputField();
    /// Ends the edit: fires onEndEdit(text) when the field was focused.
    void DeactivateInputField();
    /// Appends typed text at the end (cut to characterLimit) when focused; fires onValueChanged.
    void AppendText(const std::string& typed);
    /// Removes the last character when focused; fires onValueChanged.
    void Backspace();

    /// Focuses the field unless refused.
    bool Click(std::string& whyNot) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct UiReflection;
    void apply(std::string value, bool notify);
    void updateShown();

    std::string text_;
    int characterLimit_ = 0;
    bool focused_ = false;
};

}  // namespace hp
