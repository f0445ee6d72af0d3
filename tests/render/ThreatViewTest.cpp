// The teacher's view in the window: its sight beams stop where its rays stop, nothing is drawn between
// the rays, and the colour, the mark over its head and an edge flash change when a chase starts.

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Visual.h"
#include "pursuer/EnemySightNew.h"
#include "render/RenderFixture.h"

namespace hp {
namespace {

// A teacher at the origin facing +z on a grey floor, the student far behind it, a camera straight
// above. Without a session controller the teacher stays in place; its sight still runs every step.
class ThreatViewTest : public test::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        if (IsSkipped()) return;
        GameObject& floor = GameObject::Create("Floor");
        auto& fr = floor.AddComponent<MeshRenderer>();
        fr.shape = MeshShape::Plane;
        fr.size = {60, 1, 60};
        fr.color = {0.45f, 0.45f, 0.45f, 1};

        GameObject& student = GameObject::Create("Student");
        student.setTag("Player");
        student.transform().setPosition({0, 0, -15});
        auto& cap = student.AddComponent<CapsuleCollider>();
        cap.center = {0, 1, 0};
        cap.radius = 0.4f;
        cap.height = 1.6f;
        student.AddComponent<Rigidbody>().isKinematic = true;
        student_ = &student;

        GameObject& teacher = GameObject::Create("Teacher");
        teacher.AddComponent<Rigidbody>().isKinematic = true;
        auto& ear = teacher.AddComponent<SphereCollider>();
        ear.isTrigger = true;
        ear.radius = 2.0f;
        sight_ = &teacher.AddComponent<EnemySightNew>();
        sight_->player = student;
        sight_->sightDistance = 12.0f;

        GameObject& eye = GameObject::Create("Camera");
        eye.transform().setPosition({0, 30, 4});
        eye.transform().LookAt(Vector3(0, 0, 4), Vector3(0, 0, 1));
        eye.AddComponent<Camera>().fieldOfView = 50.0f;
        frames(3);
    }

    // A wall block with a collider.
    void wall(const Vector3& at, const Vector3& size) {
        GameObject& w = GameObject::Create("Wall");
        w.transform().setPosition(at);
        w.AddComponent<BoxCollider>().size = size;
        auto& r = w.AddComponent<MeshRenderer>();
        r.size = size;
        r.color = {0.2f, 0.2f, 0.25f, 1};
    }
    Vector2 onScreen(const Vector3& world) {
        auto p = window().lastView().toScreen(world, window().width(), window().height());
        EXPECT_TRUE(p.has_value());
        return p.value_or(Vector2(-1.0f));
    }
    // Greenish beam over the grey floor.
    bool calmBeamAt(const ImageData& shot, const Vector3& world) {
        Vector2 p = onScreen(world);
        Color c = pixel(shot, p.x, p.y);
        return c.g > c.r + 0.08f && c.g > c.b + 0.05f;
    }

    GameObject* student_ = nullptr;
    EnemySightNew* sight_ = nullptr;
};

TEST_F(ThreatViewTest, BeamsEndWhereTheirRaysStop) {
    // A block across the right-hand ray (45 degrees, along (1, 0, 1)), 5 m out.
    wall({4, 1, 4}, {1, 2, 1});
    frames(2);
    ImageData shot = window().capture();
    keep(shot, "threat-beams.png");
    const render::ThreatPicture& pic = window().threatPicture();
    ASSERT_EQ(pic.figures.size(), 1u);
    const render::ThreatFigure& f = pic.figures[0];
    EXPECT_EQ(f.alertness, Alertness::Calm);
    ASSERT_EQ(f.beamEnds.size(), 3u);
    // Ahead and left run their full 12 m; the right one stops at the block's corner face (x = z = 3.5).
    EXPECT_FALSE(f.beamStopped[0]);
    EXPECT_NEAR(f.beamEnds[0].z, 12.0f, 0.01f);
    EXPECT_TRUE(f.beamStopped[1]);
    EXPECT_NEAR(f.beamEnds[1].x, 3.5f, 0.05f);
    EXPECT_NEAR(f.beamEnds[1].z, 3.5f, 0.05f);
    EXPECT_FALSE(f.beamStopped[2]);
    EXPECT_NEAR(glm::length(Vector2(f.beamEnds[2].x, f.beamEnds[2].z)), 12.0f, 0.01f);

    // In the picture: the right beam is on the floor before the block and not past it; the left beam,
    // at the same distance past, still is; between the rays (20 degrees off the forward ray) is bare.
    EXPECT_TRUE(calmBeamAt(shot, {2.0f, 0, 2.0f}));
    EXPECT_FALSE(calmBeamAt(shot, {6.0f, 0, 6.0f}));
    EXPECT_TRUE(calmBeamAt(shot, {-6.0f, 0, 6.0f}));
    EXPECT_TRUE(calmBeamAt(shot, {0.0f, 0, 8.0f}));
    EXPECT_FALSE(calmBeamAt(shot, {8.0f * 0.342f, 0, 8.0f * 0.94f}));
    // The hearing ring: faint, on the 2 m circle, not inside it.
    EXPECT_NE(pixel(shot, onScreen({0, 0, -2.0f}).x, onScreen({0, 0, -2.0f}).y).g,
              pixel(shot, onScreen({0, 0, -1.0f}).x, onScreen({0, 0, -1.0f}).y).g);
}

TEST_F(ThreatViewTest, AChaseTurnsTheBeamsRedPutsAMarkOverTheHeadAndFlashesTheEdges) {
    ImageData calm = window().capture();
    EXPECT_TRUE(window().threatPicture().labels.empty()) << "no mark while patrolling";
    EXPECT_EQ(window().threatPicture().edgeFlash, 0.0f);
    Vector3 head = sight_->perception().head;

    // The student steps onto the forward ray, 6 m out: seen, chased.
    student_->transform().setPosition({0, 0, 6});
    frames(2);
    ASSERT_EQ(sight_->state, states::CHASE);
    ImageData chase = window().capture();
    keep(chase, "threat-chase.png");
    const render::ThreatPicture& pic = window().threatPicture();
    ASSERT_EQ(pic.figures.size(), 1u);
    EXPECT_EQ(pic.figures[0].alertness, Alertness::Hunting);
    ASSERT_EQ(pic.labels.size(), 1u);
    EXPECT_EQ(pic.labels[0].text, "!");
    EXPECT_GT(pic.edgeFlash, 0.5f);
    // The forward beam now stops at the student, red; the left beam too is red.
    EXPECT_TRUE(pic.figures[0].beamStopped[0]);
    EXPECT_NEAR(pic.figures[0].beamEnds[0].z, 5.6f, 0.05f);
    Vector2 beam = onScreen({-3.0f, 0, 3.0f});
    Color before = pixel(calm, beam.x, beam.y), after = pixel(chase, beam.x, beam.y);
    EXPECT_GT(after.r, after.g + 0.2f) << "warning-coloured beam";
    EXPECT_GT(before.g, before.r) << "calm beam";
    // The "!" sits just above the head point; the screen's top edge is tinted red for a moment.
    Vector2 mark = onScreen(head);
    bool red = false;
    for (float y = mark.y; y < mark.y + 50 && !red; y += 1)
        for (float x = mark.x - 10; x < mark.x + 10 && !red; x += 1) {
            Color c = pixel(chase, x, y);
            red = c.r > 0.8f && c.g < 0.35f && c.b < 0.35f;
        }
    EXPECT_TRUE(red) << "red mark over the head";
    Color edgeBefore = pixel(calm, 640, 715), edgeAfter = pixel(chase, 640, 715);
    EXPECT_GT(edgeAfter.r - edgeAfter.g, edgeBefore.r - edgeBefore.g + 0.2f);

    // The flash is brief: a second later it is gone while the chase goes on.
    advance(1.0);
    window().capture();
    EXPECT_EQ(window().threatPicture().edgeFlash, 0.0f);
    EXPECT_EQ(window().threatPicture().labels.at(0).text, "!");
}

TEST_F(ThreatViewTest, EachStateHasItsOwnColourAndMark) {
    struct Case {
        states state;
        Alertness alertness;
        const char* mark;
    };
    const Case cases[] = {
        {states::INVESTIGATE, Alertness::Searching, "?"},
        {states::Trapped, Alertness::Alarmed, "ALARM"},
        {states::EShock, Alertness::Stunned, "ZAP"},
    };
    std::vector<Color> colours{render::threatColor(Alertness::Calm), render::threatColor(Alertness::Hunting)};
    for (const Case& c : cases) {
        sight_->state = c.state;
        sight_->Alarm = false;
        window().capture();
        const render::ThreatPicture& pic = window().threatPicture();
        ASSERT_EQ(pic.figures.size(), 1u);
        EXPECT_EQ(pic.figures[0].alertness, c.alertness);
        ASSERT_EQ(pic.labels.size(), 1u);
        EXPECT_EQ(pic.labels[0].text, c.mark);
        for (const Color& other : colours) EXPECT_NE(pic.figures[0].color, other) << c.mark;
        colours.push_back(pic.figures[0].color);
    }
    // Investigating marks the spot it looks at.
    sight_->state = states::INVESTIGATE;
    sight_->investigateSpot = {5, 0, 5};
    EXPECT_TRUE(sight_->perception().spot.has_value());
    // Knocked out: no beams, no ring, a grey "KO".
    sight_->Die();
    window().capture();
    const render::ThreatPicture& out = window().threatPicture();
    ASSERT_EQ(out.figures.size(), 1u);
    EXPECT_EQ(out.figures[0].alertness, Alertness::KnockedOut);
    EXPECT_TRUE(out.figures[0].beamEnds.empty());
    EXPECT_TRUE(out.triangles.empty());
    ASSERT_EQ(out.labels.size(), 1u);
    EXPECT_EQ(out.labels[0].text, "KO");
}

}  // namespace
}  // namespace hp
