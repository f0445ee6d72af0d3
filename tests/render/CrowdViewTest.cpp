// The crowd view on a small world built in code: agents coloured by their label from above, counts per
// label, and the live series of the panel.

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/scene/Visual.h"
#include "render/CrowdView.h"
#include "render/RenderFixture.h"

namespace hp {
namespace {

class CrowdViewTest : public test::RenderFixture {
protected:
    // A capsule agent named "<label>-<n>" at (x, 0, z): its body is a child, as prefabs usually have it.
    GameObject& agent(const std::string& label, int n, float x, float z) {
        GameObject& o = GameObject::Create(label + "-" + std::to_string(n));
        o.transform().setPosition({x, 0.0f, z});
        GameObject& body = GameObject::Create("Body");
        body.transform().SetParent(&o.transform(), false);
        auto& r = body.AddComponent<MeshRenderer>();
        r.shape = MeshShape::Capsule;
        r.size = {0.8f, 1.8f, 0.8f};
        r.offset = {0.0f, 0.9f, 0.0f};
        r.color = Color::white();
        return o;
    }
    void ground() {
        auto& r = GameObject::Create("Ground").AddComponent<MeshRenderer>();
        r.shape = MeshShape::Plane;
        r.size = {30.0f, 1.0f, 30.0f};
        r.color = {0.5f, 0.5f, 0.45f, 1.0f};
    }
    static std::optional<std::string> labelOf(const GameObject& o) {
        auto dash = o.name().find('-');
        if (dash == std::string::npos) return std::nullopt;
        return o.name().substr(0, dash);
    }
};

TEST_F(CrowdViewTest, AgentsTakeTheColourOfTheirLabel) {
    ground();
    std::vector<GameObject*> agents;
    for (int i = 0; i < 3; ++i) agents.push_back(&agent("VIVO", i, -8.0f + 8.0f * i, 4.0f));
    for (int i = 0; i < 2; ++i) agents.push_back(&agent("ZOMBIE", i, -4.0f + 8.0f * i, -5.0f));
    render::CrowdView view(window());
    view.setLabeler(labelOf);
    view.setColor("VIVO", {0.1f, 0.3f, 1.0f, 1.0f});
    Color zombie = view.colorOf("ZOMBIE");  // a palette colour

    frames(1);
    ImageData shot = window().capture();
    keep(shot, "crowd.png");
    for (GameObject* a : agents) {
        Vector3 top = a->transform().position() + Vector3(0, 1.6f, 0);
        auto p = window().lastView().toScreen(top, window().width(), window().height());
        ASSERT_TRUE(p) << a->name();
        Color c = pixel(shot, p->x, p->y);
        Color want = labelOf(*a) == "VIVO" ? Color{0.1f, 0.3f, 1.0f, 1.0f} : zombie;
        // Lit colours keep their hue: the strongest channel of the label colour is the strongest drawn.
        auto strongest = [](const Color& k) { return k.r >= k.g && k.r >= k.b ? 0 : (k.g >= k.b ? 1 : 2); };
        EXPECT_EQ(strongest(c), strongest(want)) << a->name();
        EXPECT_GE(coloursAround(shot, p->x, p->y - 10, 30), 2u) << a->name();
    }
    // Counted per agent, not per body part; the ground has no label and is not counted.
    window().capture();
    EXPECT_EQ(view.counts(), (std::map<std::string, int>{{"VIVO", 3}, {"ZOMBIE", 2}}));
    // The camera looks down at the whole world.
    EXPECT_LT((view.pose().rotation * Vec3::forward).y, -0.5f);
}

TEST_F(CrowdViewTest, SeriesAreSampledOnGameTimeAndFiguresShowInThePanel) {
    ground();
    agent("VIVO", 0, 0, 0);
    render::CrowdView view(window());
    view.setLabeler(labelOf);
    view.setSampleInterval(0.5f);
    int calls = 0;
    view.addSeries("Shannon", [&] { return static_cast<float>(++calls); });
    view.addFigure("Citizens", [] { return std::string("1"); });
    advance(2.0);  // frames at 1/60 s: samples at 0, 0.5, 1.0, 1.5 s and the first frame past 2 s
    std::vector<float> s = view.samples("Shannon");
    ASSERT_GE(s.size(), 4u);
    ASSERT_LE(s.size(), 5u);
    for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i], static_cast<float>(i + 1));
    view.push("Evenness", 0.25f);
    EXPECT_EQ(view.samples("Evenness"), std::vector<float>{0.25f});
    EXPECT_TRUE(view.samples("unknown").empty());
    ImageData shot = window().capture();
    EXPECT_GE(coloursAround(shot, 150, 680, 40), 3u) << "the panel in the upper-left corner";
}

TEST_F(CrowdViewTest, ZoomAndPanFollowTheMouse) {
    ground();
    render::CrowdView view(window());
    view.setView({0, 0, 0}, 40.0f);
    InputState& in = engine().input();
    in.scrolled(2.0f);  // two notches towards the world
    frames(1);
    window().drawFrame();
    EXPECT_NEAR(view.distance(), 40.0f * 0.85f * 0.85f, 0.01f);
    in.pointerMoved({600, 300});
    frames(1);
    in.pointerButton(0, true);
    in.pointerMoved({650, 300});  // drag 50 px to the right: the world follows, the focus goes left
    frames(1);
    window().drawFrame();
    EXPECT_LT(view.focus().x, -0.5f);
    EXPECT_NEAR(view.focus().z, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace hp
