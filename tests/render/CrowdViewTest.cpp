// The crowd view on a small world built in code: agents drawn as figures in the colour of their label,
// instanced; counts per label; colours that do not depend on the run; the live plots; the pace notice and
// the folding panel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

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
    Color zombie = view.colorOf("ZOMBIE");  // the table's colour

    frames(1);
    ImageData shot = window().capture();
    keep(shot, "crowd.png");
    for (GameObject* a : agents) {
        Vector3 top = a->transform().position() + Vector3(0, 1.2f, 0);  // the chest of the figure
        auto p = window().lastView().toScreen(top, window().width(), window().height());
        ASSERT_TRUE(p) << a->name();
        Color want = labelOf(*a) == "VIVO" ? Color{0.1f, 0.3f, 1.0f, 1.0f} : zombie;
        // Lit colours keep their hue: around the figure's chest the clothes show the label colour's
        // strongest channel (skin, hair and trousers do not).
        auto strongest = [](const Color& k) { return k.r >= k.g && k.r >= k.b ? 0 : (k.g >= k.b ? 1 : 2); };
        int clothes = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                Color c = pixel(shot, p->x + dx, p->y + dy);
                clothes += strongest(c) == strongest(want) && std::max({c.r, c.g, c.b}) > 0.2f ? 1 : 0;
            }
        EXPECT_GE(clothes, 12) << a->name();
        EXPECT_GE(coloursAround(shot, p->x, p->y - 10, 30), 2u) << a->name();
    }
    // Counted per agent, not per body part; the ground has no label and is not counted.
    window().capture();
    EXPECT_EQ(view.counts(), (std::map<std::string, int>{{"VIVO", 3}, {"ZOMBIE", 2}}));
    // The camera looks down at the whole world.
    EXPECT_LT((view.pose().rotation * Vec3::forward).y, -0.5f);
    // The agents went out instanced: every figure part (four at least, far away), one draw call per
    // unit shape.
    EXPECT_GE(view.agentInstances(), 5u * 4u);
    EXPECT_LE(view.agentDrawCalls(), 3);
}

TEST_F(CrowdViewTest, DrawCallsDoNotGrowWithTheCrowd) {
    ground();
    render::CrowdView view(window());
    view.setLabeler(labelOf);
    for (int i = 0; i < 200; ++i) agent(i % 2 ? "MOVE" : "worker", i, -14.0f + 0.14f * i, (i % 10) - 5.0f);
    frames(1);
    window().capture();
    EXPECT_EQ(view.counts(), (std::map<std::string, int>{{"MOVE", 100}, {"worker", 100}}));
    EXPECT_GE(view.agentInstances(), 200u * 4u);
    EXPECT_LE(view.agentDrawCalls(), 3);
}

TEST_F(CrowdViewTest, LabelColoursAreTheSameWhateverTheRunAndStayApart) {
    ground();
    // Two runs whose labels show up in different orders (their seeds shuffle them); "HUNGRY" and
    // "SLEEPY" are not in the table.
    std::vector<std::string> labels = {"MOVE",     "WANDER", "ATACA", "ATTEMPT_MATE", "worker",
                                       "follower", "ZOMBIE", "MORTO", "HUNGRY",       "SLEEPY"};
    auto run = [&](uint32_t seed) {
        std::vector<std::string> order = labels;
        std::shuffle(order.begin(), order.end(), std::mt19937(seed));
        std::vector<GameObject*> made;
        for (size_t i = 0; i < order.size(); ++i)
            made.push_back(&agent(order[i], int(i), float(i) * 2.0f - 9.0f, 0));
        render::CrowdView view(window());
        view.setLabeler(labelOf);
        frames(1);
        window().capture();
        std::map<std::string, Color> seen;
        for (const auto& [label, n] : view.counts()) seen[label] = view.colorOf(label);
        for (GameObject* o : made) Destroy(o);
        frames(1);
        return seen;
    };
    auto first = run(1), second = run(2);
    ASSERT_EQ(first.size(), labels.size());
    ASSERT_EQ(second.size(), labels.size());
    for (const auto& [label, c] : first) {
        const Color& d = second.at(label);
        EXPECT_TRUE(c.r == d.r && c.g == d.g && c.b == d.b) << label;
    }
    // No two labels of the table look alike; workers and followers least of all.
    const auto& table = render::CrowdView::labelColors();
    for (auto a = table.begin(); a != table.end(); ++a)
        for (auto b = std::next(a); b != table.end(); ++b) {
            float dr = a->second.r - b->second.r, dg = a->second.g - b->second.g,
                  db = a->second.b - b->second.b;
            EXPECT_GT(std::sqrt(dr * dr + dg * dg + db * db), 0.2f) << a->first << " and " << b->first;
        }
    EXPECT_TRUE(table.count("worker") && table.count("follower"));
    EXPECT_NE(render::CrowdView::defaultColor("HUNGRY").g, render::CrowdView::defaultColor("SLEEPY").g);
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

TEST_F(CrowdViewTest, PlotsDrawTheirSeriesAndTheFoldedPanelLeavesTheField) {
    ground();
    agent("VIVO", 0, 0, 0);
    render::CrowdView view(window());
    view.setLabeler(labelOf);
    view.setSampleInterval(0.25f);
    view.addSeries("rising", [&] { return static_cast<float>(engine().time().time); });
    view.addSeries("empty", nullptr);
    auto linePixels = [&](const ImageData& img, const Rect& r) {
        Color want = render::CrowdView::seriesColor();
        int n = 0;
        for (float y = r.yMin(); y <= r.yMax(); y += 1.0f)
            for (float x = r.xMin(); x <= r.xMax(); x += 1.0f) {
                Color c = pixel(img, x, y);
                n += std::abs(c.r - want.r) + std::abs(c.g - want.g) + std::abs(c.b - want.b) < 0.2f ? 1 : 0;
            }
        return n;
    };
    advance(3.0);
    ImageData shot = window().capture();
    keep(shot, "crowd-plots.png");
    auto rising = view.plotArea("rising"), empty = view.plotArea("empty");
    ASSERT_TRUE(rising && empty);
    EXPECT_GT(rising->width, 100.0f);
    EXPECT_GT(rising->height, 20.0f);
    // A rising line crosses the plot: its pixels lie in the lower-left and in the upper-right quarters.
    Rect lowerLeft(rising->xMin(), rising->yMin(), rising->width / 2, rising->height / 2);
    Rect upperRight(rising->xMin() + rising->width / 2, rising->yMin() + rising->height / 2,
                    rising->width / 2, rising->height / 2);
    EXPECT_GT(linePixels(shot, lowerLeft), 20);
    EXPECT_GT(linePixels(shot, upperRight), 20);
    EXPECT_EQ(linePixels(shot, *empty), 0) << "nothing plotted without samples";
    // Folded, the panel draws no plot and the field shows where it was.
    view.setPanelCollapsed(true);
    ImageData folded = window().capture();
    EXPECT_TRUE(view.panelCollapsed());
    EXPECT_FALSE(view.plotArea("rising"));
    EXPECT_EQ(linePixels(folded, *rising), 0);
    view.setPanelCollapsed(false);
    window().capture();
    EXPECT_TRUE(view.plotArea("rising"));
}

TEST_F(CrowdViewTest, ASlowSimulationIsSaidOnScreen) {
    ground();
    render::CrowdView view(window());
    auto redAtTop = [&](const ImageData& img) {
        int n = 0;
        for (float x = 440; x < 840; x += 2)
            for (float y = 680; y < 715; y += 2) {
                Color c = pixel(img, x, y);
                n += c.r > 0.35f && c.g < 0.15f && c.b < 0.15f ? 1 : 0;
            }
        return n;
    };
    view.setPace(1.0);
    EXPECT_EQ(redAtTop(window().capture()), 0);
    view.setPace(0.4);
    ImageData slow = window().capture();
    keep(slow, "crowd-slow.png");
    EXPECT_GT(redAtTop(slow), 100) << "the notice above the field";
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
