// Sliders, input fields and toggles: value rules and the events they fire.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/input/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiFixture.h"

namespace hp {
namespace {

class UiWidgetTest : public test::UiFixture {
protected:
    Slider& slider(Component& parent, const Rect& r) {
        GameObject& o = element("Slider", parent, r);
        o.AddComponent<Image>();  // background: what the pointer hits
        return o.AddComponent<Slider>();
    }
    // Down and up are sent in separate frames, so that the press is seen by one frame's input
    // before the release arrives.
    void pressKey(KeyCode k) {
        engine().input().keyEvent(k, true);
        frames(1);
        engine().input().keyEvent(k, false);
        frames(1);
    }
};

TEST_F(UiWidgetTest, SliderClampsRoundsAndFiresOnChangeOnly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Beyond plain clamping, the rows cover a half that rounds to the even number (2.5 gives 2), a
    // NaN that leaves 0 in place, and a range whose minimum exceeds its maximum, where the minimum
    // wins (4..2 gives 4).
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
        bool fires;
    } cases[] = {
        {0, 10, false, 5.5f, 5.5f, true}, {0, 10, false, 12, 10, true},  {0, 10, false, -3, 0, false},
        {0, 10, true, 3.4f, 3, true},     {0, 10, true, 3.6f, 4, true},  {0, 10, true, 2.5f, 2, true},
        {0, 10, false, nan, 0, false},    {-5, -1, false, -3, -3, true}, {4, 2, false, 3, 4, false},
    };
    Canvas& canvas = makeCanvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.min << ".." << c.max << " whole " << c.whole << " set " << c.set);
        Slider& s = slider(canvas, Rect(0, 0, 100, 10));
        s.setMaxValue(c.max);
        s.setMinValue(c.min);
        s.setWholeNumbers(c.whole);
        // Gives each case a known start: 0 brought into the range, for example -1 in -5..-1. The
        // listener is added afterwards, so it hears nothing of the setup.
        s.SetValueWithoutNotify(0);
        float before = s.value();
        std::vector<float> heard;
        s.onValueChanged.AddListener([&heard](float v) { heard.push_back(v); });
        s.setValue(c.set);
        EXPECT_EQ(s.value(), c.expected);
        // An event is expected only where the stored value changes. Setting -3 in 0..10 clamps to
        // the 0 already there and stays silent.
        EXPECT_EQ(heard, c.fires ? std::vector<float>{c.expected} : std::vector<float>{})
            << "before " << before;
    }
}

TEST_F(UiWidgetTest, SliderRangeChangesReclampAndThePointerDrivesIt) {
    Canvas& canvas = makeCanvas();
    Slider& s = slider(canvas, Rect(100, 300, 400, 20));
    GameObject& fill = element("Fill", s, Rect(0, 0, 0, 0));
    // The slider shows its value by moving the fill's right anchor to the value's fraction of the
    // range: 5 of 5 gives 1.0, and 2.5 of 5 gives 0.5.
    s.fillRect = fill.GetComponent<RectTransform>();
    s.setMaxValue(10);
    std::vector<float> heard;
    s.onValueChanged.AddListener([&heard](float v) { heard.push_back(v); });

    s.setValue(8);
    s.setMaxValue(5);  // 8 no longer fits
    EXPECT_EQ(s.value(), 5);
    EXPECT_EQ(fill.GetComponent<RectTransform>()->anchorMax.x, 1.0f);
    s.setValue(2.5f);
    EXPECT_FLOAT_EQ(fill.GetComponent<RectTransform>()->anchorMax.x, 0.5f);

    // Forgets the events of the calls above, so that only the pointer's changes are compared.
    heard.clear();
    // The track runs from x 100 to 500. The press at 200 is (200 - 100) / 400 = 0.25 of the range
    // 0..5, which is 1.25; the move to 500 reaches the maximum, 5.
    mouseClick({200, 310}, {500, 310});  // press a quarter of the way along, drag to the end
    EXPECT_EQ(heard, (std::vector<float>{1.25f, 5.0f}));

    s.interactable = false;
    // On an interactable slider these points would give 0 and then 2.5, so an unchanged 5 shows
    // that both were ignored.
    mouseClick({100, 310}, {300, 310});
    EXPECT_EQ(s.value(), 5);
}

TEST_F(UiWidgetTest, InputFieldTypingLimitsAndEvents) {
    Canvas& canvas = makeCanvas();
    GameObject& o = element("Name", canvas, Rect(100, 100, 300, 40));
    o.AddComponent<Image>();
    InputField& field = o.AddComponent<InputField>();
    Text& shown = element("Text", o, Rect(0, 0, 300, 40)).AddComponent<Text>();
    Text& hint = element("Placeholder", o, Rect(0, 0, 300, 40)).AddComponent<Text>();
    field.textComponent = &shown;
    field.placeholder = &hint;
    field.setCharacterLimit(5);
    std::vector<std::string> changed, ended;
    field.onValueChanged.AddListener([&changed](std::string s) { changed.push_back(s); });
    field.onEndEdit.AddListener([&ended](std::string s) { ended.push_back(s); });

    field.setText("Ada");
    // Setting the same text again is no change and must not add a second event.
    field.setText("Ada");
    EXPECT_EQ(changed, (std::vector<std::string>{"Ada"}));
    EXPECT_EQ(shown.text, "Ada");
    // The placeholder is hidden as soon as the field holds text.
    EXPECT_FALSE(hint.enabled());

    UI::typeText("ignored");  // nothing is focused yet
    EXPECT_TRUE(UI::clickAt({150, 120}).clicked);
    EXPECT_EQ(UI::focusedField(), &field);
    // Typing appends to the existing "Ada". Two characters still fit, so the field becomes "AdaLo"
    // and one event covers the whole call.
    UI::typeText("Lovelace");  // cut at 5 characters
    UI::typeText("x");         // already full: no change, no event
    pressKey(KeyCode::Backspace);
    EXPECT_EQ(changed, (std::vector<std::string>{"Ada", "AdaLo", "AdaL"}));
    EXPECT_TRUE(ended.empty());

    // Return ends the edit: it reports the final text once and gives up the focus.
    pressKey(KeyCode::Return);
    EXPECT_EQ(ended, (std::vector<std::string>{"AdaL"}));
    EXPECT_FALSE(field.isFocused());

    // Takes the focus again without typing. Ending this edit still fires onEndEdit, so the same
    // text is reported a second time.
    UI::clickAt({150, 120});
    UI::clickAt({900, 600});  // a press elsewhere ends the edit
    EXPECT_EQ(ended, (std::vector<std::string>{"AdaL", "AdaL"}));

    field.setCharacterLimit(2);
    // The string has three characters in five bytes, as the first two take two bytes each in
    // UTF-8. A limit of 2 therefore keeps four bytes; a cut by bytes would keep just the first
    // character.
    field.setText("\xC3\xA9\xC3\xA9!");  // limits count characters, not bytes
    EXPECT_EQ(field.text(), "\xC3\xA9\xC3\xA9");

    field.interactable = false;
    std::string why;
    // A refused click returns false, puts the reason in its argument and leaves the focus empty.
    EXPECT_FALSE(field.Click(why));
    EXPECT_EQ(why, "not interactable");
    EXPECT_EQ(UI::focusedField(), nullptr);
}

TEST_F(UiWidgetTest, ToggleFlipsOnClickAndShowsItsCheckMark) {
    Canvas& canvas = makeCanvas();
    GameObject& o = element("Sound", canvas, Rect(0, 0, 50, 50));
    o.AddComponent<Image>();
    Image& check = element("Check", o, Rect(0, 0, 50, 50)).AddComponent<Image>();
    Toggle& t = o.AddComponent<Toggle>();
    // The toggle enables and disables this image to follow its state.
    t.graphic = &check;
    std::vector<bool> heard;
    t.onValueChanged.AddListener([&heard](bool v) { heard.push_back(v); });

    UI::clickAt({25, 25});  // the check mark is hit; its click goes to the toggle above it
    // The toggle starts switched on, so the first click turns it off.
    EXPECT_FALSE(t.isOn());
    EXPECT_FALSE(check.enabled());
    // It is already off, so this call fires nothing; the list below holds the click's false and
    // the next call's true.
    t.setIsOn(false);
    t.setIsOn(true);
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    EXPECT_TRUE(check.enabled());
}

}  // namespace
}  // namespace hp
