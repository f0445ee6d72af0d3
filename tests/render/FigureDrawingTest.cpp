// Characters as figures: the student's silhouette (a head on a neck above wider shoulders), poses that
// follow the controllers (crouching, the teacher's reach and knock-out), and a stride that follows the
// speed.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/nav/ThirdPersonCharacter.h"
#include "platform/scene/Visual.h"
#include "render/Figure.h"
#include "render/RenderFixture.h"

namespace hp {
namespace {

class FigureDrawingTest : public test::GameRenderFixture {
protected:
    // The student as the game has it: tagged "Player", a character mover, a blue capsule renderer.
    GameObject& student() {
        GameObject& o = GameObject::Create("Player");
        o.setTag("Player");
        o.AddComponent<ThirdPersonCharacter>();
        auto& r = o.AddComponent<MeshRenderer>();
        r.shape = MeshShape::Capsule;
        r.size = {0.8f, 1.6f, 0.8f};
        r.offset = {0.0f, 0.8f, 0.0f};
        r.color = {0.2f, 0.5f, 0.9f, 1.0f};
        return o;
    }
    // The teacher: the controller on the root, the body a child, as in the game's scene.
    Animator& teacher() {
        GameObject& o = GameObject::Create("Teacher");
        o.AddComponent<ThirdPersonCharacter>();
        Animator& a = o.AddComponent<Animator>();
        a.controller = "animators/Teacher";
        GameObject& body = GameObject::Create("Body");
        body.transform().SetParent(&o.transform(), false);
        auto& r = body.AddComponent<SkinnedMeshRenderer>();
        r.shape = MeshShape::Capsule;
        r.size = {0.9f, 1.9f, 0.9f};
        r.offset = {0.0f, 0.95f, 0.0f};
        r.color = {0.8f, 0.2f, 0.2f, 1.0f};
        return a;
    }
    // A camera `distance` metres away at chest height, looking at the origin from `from` (a unit
    // direction on the ground).
    void lookFrom(const Vector3& from, float distance = 4.0f) {
        GameObject& o = GameObject::Create("Camera");
        cameraAt_ = from * distance + Vector3(0, 0.9f, 0);
        o.transform().setPosition(cameraAt_);
        o.transform().LookAt({0, 0.9f, 0});
        o.AddComponent<Camera>().fieldOfView = 40.0f;
    }

    // The view without the characters, to tell their pixels from what lies behind them.
    // Shadows are off (a figure's shadow on the land is not the figure), and a small box behind the
    // camera stands in the world, so the land under it is drawn in the background as in the shots.
    void takeBackground() {
        window().scene().shadows = false;
        GameObject& post = GameObject::Create("Post");
        post.transform().setPosition(cameraAt_ * 3.0f);
        post.AddComponent<MeshRenderer>().shape = MeshShape::Box;
        frames(1);
        background_ = window().capture();
    }
    // What the figure covers: pixels that differ from the background.
    bool figurePixel(const ImageData& img, int x, int y) const {
        Color c = pixel(img, static_cast<float>(x), static_cast<float>(y));
        Color b = pixel(background_, static_cast<float>(x), static_cast<float>(y));
        return std::abs(c.r - b.r) + std::abs(c.g - b.g) + std::abs(c.b - b.b) > 0.08f;
    }
    // Per row (bottom-left origin), how many figure pixels it holds.
    std::vector<int> rowWidths(const ImageData& img) const {
        std::vector<int> w(static_cast<size_t>(img.height), 0);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) w[static_cast<size_t>(y)] += figurePixel(img, x, y) ? 1 : 0;
        return w;
    }
    static std::optional<int> bottomRow(const std::vector<int>& widths) {
        for (size_t y = 0; y < widths.size(); ++y)
            if (widths[y] > 0) return static_cast<int>(y);
        return std::nullopt;
    }
    static std::optional<int> topRow(const std::vector<int>& widths) {
        for (int y = static_cast<int>(widths.size()) - 1; y >= 0; --y)
            if (widths[static_cast<size_t>(y)] > 0) return y;
        return std::nullopt;
    }
    // The furthest figure pixel to the right (the figure faces right in a view from its left side).
    int rightmostColumn(const ImageData& img) const {
        for (int x = img.width - 1; x >= 0; --x)
            for (int y = 0; y < img.height; y += 2)
                if (figurePixel(img, x, y)) return x;
        return -1;
    }

private:
    ImageData background_;
    Vector3 cameraAt_{0.0f};
};

TEST_F(FigureDrawingTest, TheStudentHasAHeadOnANeckAboveWiderShoulders) {
    lookFrom({0, 0, 1});  // in front of the student, who faces +z
    takeBackground();
    student();
    frames(1);
    ImageData shot = window().capture();
    keep(shot, "figure-student.png");
    std::vector<int> w = rowWidths(shot);
    auto top = topRow(w);
    ASSERT_TRUE(top) << "the student is drawn";
    auto bottom = bottomRow(w);
    ASSERT_TRUE(bottom);
    const int tall = *top - *bottom;
    ASSERT_GT(tall, 200) << "the figure fills a good part of the picture";
    auto widest = [&](int from, int to) {  // rows from..to going down, inclusive
        int m = 0;
        for (int y = from; y >= to; --y) m = std::max(m, w[static_cast<size_t>(y)]);
        return m;
    };
    // Down from the top: the head, then a narrower neck, then the shoulders and arms.
    int head = widest(*top, *top - tall / 10);
    int neck = head, neckRow = *top;
    for (int y = *top - tall / 12; y >= *top - tall / 5; --y)
        if (w[static_cast<size_t>(y)] < neck) neck = w[static_cast<size_t>(y)], neckRow = y;
    int shoulders = widest(neckRow, neckRow - tall / 10);
    EXPECT_GT(head, 0);
    EXPECT_LT(neck, head) << "a neck narrower than the head";
    EXPECT_GT(shoulders, neck * 2) << "shoulders well wider than the neck (neck " << neck << " px at row "
                                   << neckRow << ")";
    // The student's blue is the main colour of the figure.
    int blue = 0, drawn = 0;
    for (int yy = 0; yy < shot.height; yy += 2)
        for (int x = 0; x < shot.width; x += 2)
            if (figurePixel(shot, x, yy)) {
                Color c = pixel(shot, static_cast<float>(x), static_cast<float>(yy));
                ++drawn;
                blue += c.b > c.r + 0.2f ? 1 : 0;
            }
    EXPECT_GT(blue * 3, drawn) << "at least a third of the figure is blue";
}

TEST_F(FigureDrawingTest, PosesFollowTheControllers) {
    // Crouching (C held) lowers the student's figure.
    lookFrom({1, 0, 0});
    takeBackground();
    {
        GameObject& s = student();
        frames(1);
        auto standing = topRow(rowWidths(window().capture()));
        s.GetComponent<ThirdPersonCharacter>()->Move({0, 0, 0}, true, false);
        frames(1);  // the mover applies the latest move at the frame's LateUpdate
        auto crouched = topRow(rowWidths(window().capture()));
        ASSERT_TRUE(standing && crouched);
        EXPECT_LT(*crouched, *standing - 20) << "standing top " << *standing << ", crouched " << *crouched;
        s.GetComponent<ThirdPersonCharacter>()->Move({0, 0, 0}, false, false);
        frames(1);
        auto up = topRow(rowWidths(window().capture()));
        ASSERT_TRUE(up);
        EXPECT_EQ(*up, *standing) << "standing up again";
        Destroy(&s);
        frames(1);
    }
    // The teacher's reach goes forward of its standing silhouette; knocked out, it lies on the floor.
    // The camera on +x looks along -x, so the teacher's forward (+z) is to the right on screen.
    Animator& a = teacher();
    frames(2);
    ImageData calm = window().capture();
    int calmFront = rightmostColumn(calm);
    auto calmTop = topRow(rowWidths(calm));
    ASSERT_TRUE(calmTop);
    a.SetBool("Attack", true);
    frames(20);
    ImageData reach = window().capture();
    keep(reach, "figure-teacher-attack.png");
    EXPECT_GT(rightmostColumn(reach), calmFront + 30) << "the arms reach forward";
    a.SetBool("Attack", false);
    a.SetBool("Die", true);
    frames(30);
    ImageData out = window().capture();
    keep(out, "figure-teacher-knocked-out.png");
    auto outTop = topRow(rowWidths(out));
    ASSERT_TRUE(outTop);
    auto floor = bottomRow(rowWidths(calm));  // the row of the feet when standing
    ASSERT_TRUE(floor);
    int floorRow = *floor;
    EXPECT_LT(*outTop - floorRow, (*calmTop - floorRow) / 3) << "lying down, a third of its height at most";
}

TEST(FigurePose, TheStrideFollowsTheSpeed) {
    // At a quarter cycle the legs are furthest apart: the feet's distance along z grows with the speed.
    auto feetApart = [](float speed) {
        render::FigurePose p;
        p.height = 1.6f;
        p.speed = speed;
        p.phase = 0.25f;
        render::FigureParts parts;
        render::poseStudent(p, {0.2f, 0.5f, 0.9f, 1.0f}, parts);
        // Feet are the two boxes nearest the ground.
        std::vector<glm::vec4> boxes;
        for (size_t i = 0; i < parts.count; ++i)
            if (parts.part[i].shape == render::PartShape::Box)
                boxes.push_back(parts.part[i].model * glm::vec4(0, 0, 0, 1));
        std::sort(boxes.begin(), boxes.end(),
                  [](const glm::vec4& a, const glm::vec4& b) { return a.y < b.y; });
        EXPECT_GE(boxes.size(), 2u);
        return boxes.size() >= 2 ? std::abs(boxes[0].z - boxes[1].z) : 0.0f;
    };
    float still = feetApart(0.0f), walk = feetApart(1.2f), run = feetApart(2.5f);
    EXPECT_LT(still, 0.02f);
    EXPECT_GT(walk, still + 0.15f);
    EXPECT_GT(run, walk + 0.1f);
    EXPECT_GT(render::cadence(2.5f, 1.6f), render::cadence(1.2f, 1.6f));
    EXPECT_EQ(render::cadence(0.0f, 1.6f), 0.0f);
}

}  // namespace
}  // namespace hp
