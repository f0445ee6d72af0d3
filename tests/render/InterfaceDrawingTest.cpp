// The canvas interface and the OnGUI controls drawn at their authored rectangles: fills, element
// group opacity, clipping, labels, immediate-mode boxes, and the advertisement placeholder on top.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ads/AdServices.h"
#include "platform/app/Device.h"
#include "platform/app/Log.h"
#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/GUI.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "render/RenderFixture.h"

namespace hp {
namespace {

// Builds small scenes in a real window, captures the picture and probes chosen pixels, so what is
// checked is the drawn result and not component state. Tests add elements through image(), which
// hang directly or through a parent on the one canvas that canvas() creates at first use. Probe
// positions count from the bottom-left of the 1280x720 picture, as the inherited pixel helpers
// expect. Gtest constructs a new fixture for each test, so neither the canvas nor the engine
// carries over.
class InterfaceDrawingTest : public test::RenderFixture {
protected:
    Canvas& canvas() {
        if (!canvas_) {
            GameObject& o = GameObject::Create("Canvas");
            o.AddComponent<RectTransform>();
            canvas_ = &o.AddComponent<Canvas>();
        }
        return *canvas_;
    }
    // An element covering screen pixels r (bottom-left origin) with a plain image of colour c.
    Image& image(const std::string& name, Transform& parent, const Rect& r, const Color& c) {
        // r is relative to the parent's lower-left corner, so it equals screen pixels only under a
        // parent that starts at the screen's corner.
        GameObject& o = GameObject::Create(name);
        o.transform().SetParent(&parent, false);
        auto& rt = o.AddComponent<RectTransform>();
        // With both anchors and the pivot at zero, anchoredPosition places the lower-left corner
        // and sizeDelta is the full size; spread anchors would make the size depend on the parent.
        rt.anchorMin = rt.anchorMax = rt.pivot = Vector2(0.0f);
        rt.anchoredPosition = {r.x, r.y};
        rt.sizeDelta = {r.width, r.height};
        Image& img = o.AddComponent<Image>();
        img.color = c;
        return img;
    }
    // The limits are tight enough that red blended half and half with another colour does not
    // count.
    static bool isRed(const Color& c) { return c.r > 0.9f && c.g < 0.1f && c.b < 0.1f; }

private:
    // Null until canvas() is first called; the pointer does not own the component.
    Canvas* canvas_ = nullptr;
};

TEST_F(InterfaceDrawingTest, FilledImagesShowTheirFilledPartOnly) {
    struct Case {
        FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        Vector2 inside, outside;  // offsets from the image's lower-left corner, pixels (image is 200x200)
    };
    // Each pair of points straddles the fill's edge. Horizontal from origin 1 at 0.25 fills x 150
    // to 200, so 190 is inside and 100 outside; Vertical at 0.3 fills up to y 60. Radial90 at 0.5
    // sweeps 45 degrees from the left edge about the lower-left corner, which fills the half above
    // the diagonal.
    const Case cases[] = {
        {FillMethod::Horizontal, 0, true, 0.5f, {50, 100}, {150, 100}},
        {FillMethod::Horizontal, 1, true, 0.25f, {190, 100}, {100, 100}},
        {FillMethod::Vertical, 0, true, 0.3f, {100, 20}, {100, 100}},
        // A quarter turn clockwise from the bottom fills the lower-left quarter.
        {FillMethod::Radial360, 0, true, 0.25f, {40, 40}, {160, 40}},
        {FillMethod::Radial360, 0, false, 0.25f, {160, 40}, {40, 40}},
        {FillMethod::Radial90, 0, true, 0.5f, {30, 150}, {150, 30}},
        {FillMethod::Radial180, 0, true, 0.5f, {30, 60}, {170, 60}},
    };
    // Seven images in steps of 180 put the last at x 1090, so it runs 10 pixels past the right
    // edge; its outer probe at 1090 + 170 = 1260 is still in the picture.
    float x = 10;
    std::vector<Image*> images;
    for (const Case& c : cases) {
        Image& img = image("Fill", canvas().transform(), Rect(x, 300, 200, 200), Color::red());
        img.type = ImageType::Filled;
        img.fillMethod = c.method;
        img.fillOrigin = c.origin;
        img.fillClockwise = c.clockwise;
        img.setFillAmount(c.amount);
        images.push_back(&img);
        x += 180;  // overlapping is fine: each case is checked on its own below
    }
    for (size_t i = 0; i < images.size(); ++i) {
        // Only the image under test stays active, since probes can land on a neighbour: the second
        // image's inner point is at 190 + 190 = 380, and the third begins at 370.
        for (size_t j = 0; j < images.size(); ++j) images[j]->gameObject().SetActive(i == j);
        ImageData shot = window().capture();
        Rect r = images[i]->screenRect();
        const Case& c = cases[i];
        EXPECT_TRUE(isRed(pixel(shot, r.x + c.inside.x, r.y + c.inside.y))) << "case " << i;
        EXPECT_FALSE(isRed(pixel(shot, r.x + c.outside.x, r.y + c.outside.y))) << "case " << i;
    }
}

TEST_F(InterfaceDrawingTest, GroupsFadeMasksClipAndLaterSiblingsDrawOnTop) {
    Transform& root = canvas().transform();
    Image& back = image("Back", root, Rect(100, 100, 300, 300), Color::blue());
    // Front spans x 250 to 550 and Back 100 to 400, so the probe at 300 lies on both and the one
    // at 150 on Back alone.
    Image& front = image("Front", root, Rect(250, 100, 300, 300), Color::red());
    GameObject& faded = GameObject::Create("Faded");
    faded.transform().SetParent(&root, false);
    auto& fadedRect = faded.AddComponent<RectTransform>();
    // Anchors stretched over the parent with no extra size give the group the canvas's own
    // rectangle, so its child can still be placed in screen pixels.
    fadedRect.anchorMin = Vector2(0.0f);
    fadedRect.anchorMax = Vector2(1.0f);
    fadedRect.sizeDelta = Vector2(0.0f);
    faded.AddComponent<CanvasGroup>().setAlpha(0.5f);
    image("Half", faded.transform(), Rect(700, 100, 100, 100), Color::white());
    // A mask shows only the part of its children inside its own rectangle.
    Image& mask = image("Mask", root, Rect(900, 100, 100, 100), Color{0, 0, 0, 1});
    mask.gameObject().AddComponent<RectMask2D>();
    // The child covers x 950 to 1150 and the mask ends at 1000, so 975 must show green and 1050
    // must not.
    image("Clipped", mask.transform(), Rect(50, 0, 200, 100), Color::green());

    ImageData shot = window().capture();
    EXPECT_TRUE(isRed(pixel(shot, 300, 200))) << "the later sibling is on top";
    Color b = pixel(shot, 150, 200);
    EXPECT_GT(b.b, 0.9f);
    // The sky probe sits in the gap between Front and the faded square, at the same height, to
    // stand for what lies behind the square. A sky value of 0.4 would give 0.7.
    Color half = pixel(shot, 750, 150), sky = pixel(shot, 650, 150);
    EXPECT_NEAR(half.r, (1.0f + sky.r) / 2.0f, 0.03f) << "50 % white over the scene";
    EXPECT_GT(pixel(shot, 975, 150).g, 0.9f) << "inside the mask";
    EXPECT_LT(pixel(shot, 1050, 150).g, 0.8f) << "outside the mask the child is cut";
    (void)back, (void)front;
}

// Declares one OnGUI box and button per frame, as test panels do.
class GuiPanel final : public Behaviour {
public:
    void OnGUI() override {
        GUI::Box(Rect(20, 20, 300, 120), "Test ads");
        GUI::Button(Rect(40, 60, 200, 50), "Show_Ads");
    }
};

TEST_F(InterfaceDrawingTest, ImmediateModeControlsAndLabelsAreDrawn) {
    GameObject::Create("Panel").AddComponent<GuiPanel>();
    GameObject& label = GameObject::Create("Label");
    label.transform().SetParent(&canvas().transform(), false);
    auto& rt = label.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = Vector2(0.0f);
    rt.anchoredPosition = {600, 300};
    rt.sizeDelta = {400, 80};
    Text& text = label.AddComponent<Text>();
    text.text = "Objective: fetch the papers";
    text.fontSize = 30;
    text.color = Color::black();
    text.alignment = TextAnchor::MiddleCenter;
    // The box and button are declared only inside OnGUI, so frames have to run for the panel to
    // issue them.
    frames(2);
    ImageData shot = window().capture();
    // The button (GUI pixels from the top-left) is a dark rectangle with a light caption.
    EXPECT_LT(pixel(shot, 45, 720 - 65).r, 0.35f);
    // GUI y 85 is the button's middle, and 20 pixels each way stays within its 60 to 110 height,
    // so a second colour must come from the caption.
    EXPECT_GE(coloursAround(shot, 140, 720 - 85, 20), 2u);
    EXPECT_GE(coloursAround(shot, 800, 340, 30), 2u) << "glyphs in the label's rectangle";
    // The box, the button and the label count as one item each.
    EXPECT_EQ(window().interfaceItemsDrawn(), 3);
}

TEST_F(InterfaceDrawingTest, AFullScreenAdvertisementCoversEverything) {
    image("Panel", canvas().transform(), Rect(0, 0, 1280, 720), Color::red());
    AdServices* ads = engine().system<AdServices>();
    ASSERT_NE(ads, nullptr);
    // Confirms the probe is red beforehand; otherwise the later check that it is not red would
    // show nothing.
    EXPECT_TRUE(isRed(pixel(window().capture(), 640, 100)));
    ads->useFakes();
    // Five seconds keeps the fake video on screen through the two frames and the capture that
    // follow.
    ads->fake(AdNetwork::UnityAds).behaviour.showSeconds = 5.0;
    ads->unity().initialize("1234567", false);
    frames(2);
    ads->unity().showBanner("banner");
    ads->unity().show("video", {});
    frames(2);
    ASSERT_EQ(ads->banners().size(), 1u);
    ASSERT_TRUE(ads->placeholder().has_value());
    ImageData shot = window().capture();
    EXPECT_FALSE(isRed(pixel(shot, 640, 100)));
    EXPECT_GE(coloursAround(shot, 640, 360, 60), 2u) << "the placeholder's card and caption";
}

TEST_F(InterfaceDrawingTest, SpritesComeFromResourcesAndMissingOnesAreReportedOnce) {
    ImageData green;
    green.width = green.height = 4;
    // Sixteen pixels of four bytes fill the 4x4 picture.
    for (int i = 0; i < 16; ++i) green.rgba.insert(green.rgba.end(), {20, 200, 40, 255});
    // The root is the temporary folder the fixture makes and deletes, because this class does not
    // override rootFolder().
    std::filesystem::create_directories(engine().root() + "/resources/ui");
    ASSERT_TRUE(WritePng(engine().root() + "/resources/ui/green.png", green));
    // White leaves the sprite's own colours unchanged, so the file's values can be compared
    // directly.
    Image& pic = image("Picture", canvas().transform(), Rect(100, 100, 200, 200), Color::white());
    pic.sprite.path = "ui/green";
    Image& lost = image("Lost", canvas().transform(), Rect(400, 100, 200, 200), Color::red());
    lost.sprite.path = "ui/nowhere";
    ImageData shot = window().capture();
    Color c = pixel(shot, 200, 200);
    EXPECT_NEAR(c.g, 200 / 255.0f, 0.02f);
    EXPECT_NEAR(c.r, 20 / 255.0f, 0.02f);
    EXPECT_TRUE(isRed(pixel(shot, 500, 200))) << "a missing sprite leaves the plain rectangle";
    // Draws the missing sprite a second time, so a warning repeated per draw would raise the count
    // above one.
    window().capture();
    size_t warnings = 0;
    for (const LogLine& l : engine().capturedLog().lines)
        warnings += l.text.find("ui/nowhere") != std::string::npos;
    EXPECT_EQ(warnings, 1u);
}

TEST_F(InterfaceDrawingTest, TheRatingDialogWaitsForThePlayer) {
    ImageData before = window().capture();
    // The desktop dialog would answer by itself from this setting; in the window the player answers.
    Settings::Set("device.rating_answer", "rate");
    int answers = 0;
    RatingDialog::Request({"Enjoying Hallpass?", "Rate us in the store.", "Rate now", "Later"},
                          [&](RatingAnswer) { ++answers; });
    // Gives a dialog that answers by itself several frames to do so before the count is checked.
    frames(3);
    ImageData shown = window().capture();
    EXPECT_EQ(answers, 0);
    // The area must start as a single colour, so the extra colours found afterwards belong to the
    // dialog.
    EXPECT_EQ(coloursAround(before, 640, 360, 40), 1u);
    EXPECT_GE(coloursAround(shown, 640, 360, 40), 3u) << "the dialog's frame, text and buttons";
}

}  // namespace
}  // namespace hp
