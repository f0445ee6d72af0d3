// The draw list handed to the renderer: order, rectangles, colours and element-group opacity.

#include <gtest/gtest.h>

#include "platform/app/Application.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFixture.h"

namespace hp {
namespace {

class UiDrawListTest : public test::UiFixture {
protected:
    const UiDrawItem* itemOf(const std::vector<UiDrawItem>& items, const GameObject& o) {
        for (const UiDrawItem& i : items)
            if (i.object == o.id()) return &i;
        return nullptr;
    }
};

TEST_F(UiDrawListTest, CanvasGroupAlphaMultipliesDownTheHierarchy) {
    Canvas& canvas = makeCanvas();
    GameObject& fade = element("Fade", canvas, Rect(0, 0, 400, 400));
    fade.AddComponent<CanvasGroup>().setAlpha(0.5f);
    GameObject& minimap = element("MiniMap", fade, Rect(0, 0, 200, 200));
    CanvasGroup& inner = minimap.AddComponent<CanvasGroup>();
    inner.setAlpha(0.5f);
    Image& map = element("Map", minimap, Rect(0, 0, 100, 100)).AddComponent<Image>();
    map.color = {1, 1, 1, 0.8f};
    GameObject& own = element("Own", fade, Rect(0, 0, 50, 50));
    CanvasGroup& ownGroup = own.AddComponent<CanvasGroup>();
    ownGroup.ignoreParentGroups = true;
    ownGroup.setAlpha(0.9f);
    own.AddComponent<Image>();

    auto items = UI::collectDrawItems();
    ASSERT_NE(itemOf(items, map.gameObject()), nullptr);
    EXPECT_FLOAT_EQ(itemOf(items, map.gameObject())->color.a, 0.8f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(itemOf(items, own)->color.a, 0.9f);

    inner.setAlpha(3.0f);  // clamped to 1
    EXPECT_FLOAT_EQ(itemOf(UI::collectDrawItems(), map.gameObject())->color.a, 0.8f * 0.5f);
    inner.setAlpha(0.0f);  // invisible: left out, though it still blocks the pointer
    EXPECT_EQ(itemOf(UI::collectDrawItems(), map.gameObject()), nullptr);
    EXPECT_EQ(UI::hitTest({75, 75}), &map.gameObject());
    inner.setEnabled(false);  // a disabled group has no effect
    EXPECT_FLOAT_EQ(itemOf(UI::collectDrawItems(), map.gameObject())->color.a, 0.8f * 0.5f);
}

TEST_F(UiDrawListTest, ItemsComeInDrawOrderWithScaledRectanglesAndWidgetState) {
    Screen::setSize(2560, 1440);  // twice the reference resolution: one canvas unit = 2 pixels
    Canvas& top = makeCanvas("Top", 1);
    Canvas& bottom = makeCanvas("Bottom", 0);
    Button& locked = button("Locked", bottom, Rect(10, 20, 100, 50));
    locked.interactable = false;
    Text& label = element("Label", locked, Rect(0, 0, 100, 50)).AddComponent<Text>();
    label.text = "Level 3";
    Image& bar = element("Bar", top, Rect(0, 0, 200, 10)).AddComponent<Image>();
    bar.type = ImageType::Filled;
    bar.setFillAmount(0.3f);
    element("Empty", top, Rect(0, 0, 10, 10)).AddComponent<Text>();  // no text: nothing to draw

    auto items = UI::collectDrawItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].object, locked.gameObject().id());  // bottom canvas first, parent before child
    EXPECT_EQ(items[1].object, label.gameObject().id());
    EXPECT_EQ(items[2].object, bar.gameObject().id());

    EXPECT_EQ(items[0].kind, UiDrawKind::Image);
    EXPECT_EQ(items[0].rect, Rect(20, 40, 200, 100));
    EXPECT_FLOAT_EQ(items[0].color.r, locked.colors.disabledColor.r);  // tinted while not interactable
    EXPECT_FLOAT_EQ(items[0].color.a, locked.colors.disabledColor.a);
    EXPECT_EQ(items[1].kind, UiDrawKind::Text);
    EXPECT_EQ(items[1].text, "Level 3");
    EXPECT_FLOAT_EQ(items[1].fontSize, 28.0f);
    EXPECT_FLOAT_EQ(items[1].color.a, 1.0f);  // the label is not the button's target graphic
    EXPECT_FLOAT_EQ(items[2].fillAmount, 0.3f);
    EXPECT_EQ(items[2].sortingOrder, 1);

    locked.interactable = true;
    EXPECT_FLOAT_EQ(UI::collectDrawItems()[0].color.a, 1.0f);
}

}  // namespace
}  // namespace hp

namespace hp {
namespace {

// A button's face tells the renderer what it is and its state: held down while a pointer presses it
// (not after release), and not interactable when refused. A button without a target graphic lends the
// role to its own image, darkened only while held.
TEST_F(UiDrawListTest, ButtonFacesCarryTheirRoleAndState) {
    Canvas& canvas = makeCanvas();
    Button& play = button("Play", canvas, Rect(100, 100, 200, 60));
    GameObject& plainObject = element("Plain", canvas, Rect(100, 300, 200, 60));
    plainObject.AddComponent<Image>();
    Button& plain = plainObject.AddComponent<Button>();
    auto state = [&](const Button& b) {
        for (const UiDrawItem& i : UI::collectDrawItems())
            if (i.object == b.gameObject().id()) return i;
        ADD_FAILURE() << b.name() << " not drawn";
        return UiDrawItem{};
    };
    UISystem& ui = *UISystem::current();

    EXPECT_EQ(state(play).role, UiWidgetRole::Button);
    EXPECT_EQ(state(plain).role, UiWidgetRole::Button);
    EXPECT_FALSE(state(play).pressed);
    EXPECT_TRUE(state(play).interactable);

    ui.pointerDown(-1, {150, 130});
    EXPECT_TRUE(state(play).pressed);
    EXPECT_FALSE(state(plain).pressed);
    EXPECT_LT(state(play).color.r, 1.0f) << "tinted with the pressed colour";
    ui.pointerUp(-1, {150, 130});
    EXPECT_FALSE(state(play).pressed);

    ui.pointerDown(-1, {150, 330});
    EXPECT_TRUE(state(plain).pressed);
    EXPECT_LT(state(plain).color.r, 1.0f) << "a held button without target graphic darkens too";
    ui.pointerUp(-1, {150, 330});
    EXPECT_FLOAT_EQ(state(plain).color.r, 1.0f) << "and only while held";

    play.interactable = false;
    ui.pointerDown(-1, {150, 130});
    EXPECT_FALSE(state(play).pressed) << "a refused button is never drawn held";
    EXPECT_FALSE(state(play).interactable);
    ui.pointerUp(-1, {150, 130});
}

}  // namespace
}  // namespace hp
