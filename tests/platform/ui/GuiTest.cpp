// Immediate-mode buttons declared in OnGUI.

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Reflect.h"
#include "platform/time/Time.h"
#include "platform/ui/GUI.h"
#include "platform/ui/UiFixture.h"

namespace hp {

/// A test panel: one button 500 x 70 at (700, 150) in GUI pixels, and a caption.
class UiTestGuiPanel : public Behaviour {
public:
    std::vector<int> pressedFrames;
    void OnGUI() override {
        // The box is declared before the button, and the draw list keeps that order: the test
        // below finds the box at index 0 and the button at index 1.
        GUI::Box(Rect(690, 140, 520, 90), "Ads");
        if (GUI::Button(Rect(700, 150, 500, 70), "Show_Ads")) pressedFrames.push_back(Time::frameCount());
    }
};
HP_REFLECT(UiTestGuiPanel);

namespace {

class UiGuiTest : public test::UiFixture {};

TEST_F(UiGuiTest, ButtonReturnsTrueOnceInTheFrameOfTheClick) {
    auto& panel = GameObject::Create("Panel").AddComponent<UiTestGuiPanel>();
    frames(1);
    // GUI y 185 is screen y 720 - 185 = 535.
    mouseClick({750, 535}, {760, 540});
    // mouseClick runs one frame for the press and one for the release, so the count read here is
    // that of the release frame, the one in which Button must return true.
    int releaseFrame = Time::frameCount();
    // Two idle frames would add further entries if the click were reported more than once.
    frames(2);
    EXPECT_EQ(panel.pressedFrames, std::vector<int>{releaseFrame});

    mouseClick({750, 535}, {750, 700});  // released outside: no press
    mouseClick({100, 100}, {100, 100});
    EXPECT_EQ(panel.pressedFrames.size(), 1u);

    // Many passes have run by now, yet the list holds two items: it describes a single OnGUI pass
    // and does not accumulate.
    const auto& list = GUI::drawList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].kind, GuiDrawKind::Box);
    EXPECT_EQ(list[1].kind, GuiDrawKind::Button);
    EXPECT_EQ(list[1].text, "Show_Ads");
    EXPECT_EQ(list[1].rect, Rect(700, 150, 500, 70));
    EXPECT_FALSE(list[1].pressed);
}

TEST_F(UiGuiTest, PressNextPressesTheNamedButtonInTheNextPassOnly) {
    auto& panel = GameObject::Create("Panel").AddComponent<UiTestGuiPanel>();
    frames(1);
    GUI::pressNext("Show_Ads");
    GUI::pressNext("Show_Unity");  // no such button in this panel
    frames(1);
    EXPECT_EQ(panel.pressedFrames, std::vector<int>{Time::frameCount()});
    EXPECT_TRUE(GUI::drawList()[1].pressed);
    EXPECT_TRUE(logged("GUI::pressNext: no button 'Show_Unity'"));
    // The request was used up by the previous pass, so three more passes must add no press.
    frames(3);
    EXPECT_EQ(panel.pressedFrames.size(), 1u);
}

}  // namespace
}  // namespace hp
