// Layout groups, content size fitters and a scroll list of level buttons.

#include <gtest/gtest.h>

#include "platform/ui/Layout.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiFixture.h"

namespace hp {
namespace {

class UiLayoutTest : public test::UiFixture {};

// Compares each component within 1e-3, because screen rectangles come out of float arithmetic on
// anchors, pivots and scroll offsets.
void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
    EXPECT_NEAR(actual.width, expected.width, 1e-3);
    EXPECT_NEAR(actual.height, expected.height, 1e-3);
}

TEST_F(UiLayoutTest, ScrollListOfButtonsLaysOutClipsAndScrolls) {
    Canvas& canvas = makeCanvas();
    GameObject& view = element("Levels", canvas, Rect(100, 100, 300, 200));
    view.AddComponent<Image>();
    view.AddComponent<RectMask2D>();
    ScrollRect& scroll = view.AddComponent<ScrollRect>();
    scroll.horizontal = false;

    // The rectangle is all zeros because the anchors set below take over the width: with anchors
    // from 0 to 1 and a sizeDelta.x of 0, the content is as wide as the view (300). The height
    // comes from the size fitter.
    GameObject& content = element("Mode1", view, Rect(0, 0, 0, 0));
    auto& crt = *content.GetComponent<RectTransform>();
    crt.anchorMin = {0, 1};  // stretched across the top of the view
    crt.anchorMax = {1, 1};
    crt.pivot = {0.5f, 1};
    auto& group = content.AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom: rows start 5 units in from the view's left edge at x
    // 100 and end flush with its right edge, hence x 105 and width 295 below.
    group.padding = RectOffset{5, 0, 10, 10};
    group.spacing = 4;
    // The group overrides the buttons' own width of 100, while their height of 50 is left alone
    // and feeds the preferred height.
    group.childControlWidth = true;
    group.childForceExpandHeight = false;
    content.AddComponent<ContentSizeFitter>().verticalFit = FitMode::PreferredSize;
    scroll.content = &crt;

    std::vector<Button*> levels;
    for (int i = 0; i < 5; ++i)
        levels.push_back(&button("Level" + std::to_string(i), content, Rect(0, 0, 100, 50)));
    int lastClicked = -1;
    // The index is captured by value, so each listener reports its own row; lastClicked is shared
    // by reference and outlives the clicks below.
    for (int i = 0; i < 5; ++i) levels[i]->onClick.AddListener([&lastClicked, i] { lastClicked = i; });

    frames(1);
    EXPECT_FLOAT_EQ(crt.sizeDelta.y, 10 + 5 * 50 + 4 * 4 + 10);
    // Rows go down from the view's top edge (y 300), full width inside the padding.
    expectRect(levels[0]->transform().gameObject().GetComponent<RectTransform>()->screenRect(),
               Rect(105, 240, 295, 50));
    // Each row starts 50 + 4 = 54 below the one before, so row 4 has its top at 300 - 10 - 4 * 54
    // = 74 and its bottom at 24, wholly under the view's lower edge at y 100.
    expectRect(levels[4]->GetComponent<RectTransform>()->screenRect(), Rect(105, 24, 295, 50));
    EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 1.0f);

    // Row 4 lies below the view: clipped, it can be neither hit nor drawn.
    EXPECT_EQ(UI::clickAt({200, 50}).whyNot, "nothing hit");
    for (const UiDrawItem& item : UI::collectDrawItems())
        EXPECT_NE(item.object, levels[4]->gameObject().id());

    scroll.setVerticalNormalizedPosition(0.0f);  // to the bottom: content moves up by 286 - 200
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 0.0f, 1e-5);
    // The row moved up by 86, from 24 to 110. It now spans y 110 to 160 inside the view, so the
    // click at y 130 lands on it.
    expectRect(levels[4]->GetComponent<RectTransform>()->screenRect(), Rect(105, 110, 295, 50));
    EXPECT_TRUE(UI::clickAt({200, 130}).clicked);
    EXPECT_EQ(lastClicked, 4);

    // A hidden row takes no room; the content shrinks and stays inside the view.
    levels[2]->gameObject().SetActive(false);
    // The layout is recomputed during a frame, so the new sizes can be read only after this one.
    frames(1);
    EXPECT_FLOAT_EQ(crt.sizeDelta.y, 10 + 4 * 50 + 3 * 4 + 10);
    // At 232 the content is still taller than the view's 200, so its bottom edge rests on the
    // view's bottom edge, y 100.
    EXPECT_NEAR(crt.screenRect().yMin(), 100.0f, 1e-3);
    EXPECT_NEAR(levels[1]->GetComponent<RectTransform>()->screenRect().yMin() -
                    levels[3]->GetComponent<RectTransform>()->screenRect().yMax(),
                4, 1e-3);  // row 3 follows row 1
}

TEST_F(UiLayoutTest, RowSharesSurplusByFlexibleSize) {
    Canvas& canvas = makeCanvas();
    GameObject& row = element("Row", canvas, Rect(0, 0, 300, 40));
    auto& group = row.AddComponent<HorizontalLayoutGroup>();
    group.childControlWidth = true;
    group.childControlHeight = true;
    group.childForceExpandWidth = false;
    // The preferred widths add up to 200 of the 300 available. The surplus of 100 is split 1 to 3
    // between the second and third cells: 50 + 25 = 75 and 100 + 75 = 175. A flexible width of -1
    // takes no share, so the first cell keeps its 50.
    struct Cell {
        float preferred, flexible, expectedX, expectedWidth;
    } cells[] = {{50, -1, 0, 50}, {50, 1, 50, 75}, {100, 3, 125, 175}};
    std::vector<RectTransform*> rts;
    for (const Cell& c : cells) {
        GameObject& o = element("Cell", row, Rect(0, 0, 10, 10));
        auto& le = o.AddComponent<LayoutElement>();
        le.preferredWidth = c.preferred;
        le.flexibleWidth = c.flexible;
        rts.push_back(o.GetComponent<RectTransform>());
    }
    // Applies the layout at once, without running a frame.
    UI::rebuildLayouts();
    for (size_t i = 0; i < rts.size(); ++i) {
        SCOPED_TRACE(i);
        expectRect(rts[i]->screenRect(), Rect(cells[i].expectedX, 0, cells[i].expectedWidth, 40));
    }
}

}  // namespace
}  // namespace hp
