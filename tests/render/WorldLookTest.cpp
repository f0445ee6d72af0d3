// How the world looks: the scene's plain shapes read as rooms (doorways, signs, furniture parts,
// surfaces), the sun casts shadows, the land runs to the horizon, room lights light the floor without
// tinting the characters, walls open in front of the student, the objective's target is marked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/scene/Visual.h"
#include "platform/script/ScriptRunner.h"
#include "render/Dressing.h"
#include "render/RenderFixture.h"
#include "scripted/TriggerComponents.h"
#include "session/GameManager.h"

namespace hp {
namespace {

using render::Box3;

// ---- what the shapes stand for (no window needed) ----

Box3 box(Vector3 lo, Vector3 hi) {
    // The arguments go in as the low and high corners, so a wall 0.3 m thick around z = 1.5 is
    // written as 1.35 to 1.65.
    return {lo, hi};
}

TEST(DressingTest, DoorwaysAreTheGapsBetweenWallsInOneLine) {
    // Two walls along x at z = 1.5 with a 2 m gap between x = 2 and x = 4.
    std::vector<Box3> walls{box({-10, 0, 1.35f}, {2, 3, 1.65f}), box({4, 0, 1.35f}, {10, 3, 1.65f})};
    // The second argument holds the lintels. With none given, the doorway is still found, but its
    // height has to come from somewhere other than a measured beam.
    auto doors = render::findDoorways(walls, {});
    ASSERT_EQ(doors.size(), 1u);
    EXPECT_NEAR(doors[0].centre.x, 3.0f, 1e-4f);
    EXPECT_NEAR(doors[0].centre.z, 1.5f, 1e-4f);
    EXPECT_NEAR(doors[0].width, 2.0f, 1e-4f);
    EXPECT_EQ(doors[0].normal, Vector3(0, 0, 1));
    EXPECT_FALSE(doors[0].lintel);
    // The walls are 3 m high, yet the opening is expected at 2.2 m: without a lintel the height
    // does not follow the walls.
    EXPECT_NEAR(doors[0].height, 2.2f, 1e-4f);
    // A lintel in the gap sets the opening's height.
    doors = render::findDoorways(walls, {box({2, 2.4f, 1.4f}, {4, 3, 1.6f})});
    ASSERT_EQ(doors.size(), 1u);
    EXPECT_TRUE(doors[0].lintel);
    // The lintel spans y = 2.4 to 3, and its underside becomes the height of the opening.
    EXPECT_NEAR(doors[0].height, 2.4f, 1e-4f);

    struct Case {
        const char* what;
        std::vector<Box3> walls;
    };
    // Each entry breaks one condition of the pair above that did give a doorway: a third wall
    // overlaps both ends by 0.1 m, the gap grows from 2 m to 5 m, the second wall shifts 1.5 m in
    // z, or both walls are 1.2 m high instead of 3 m.
    std::vector<Case> none{
        {"a wall fills the gap", {walls[0], walls[1], box({1.9f, 0, 1.35f}, {4.1f, 3, 1.65f})}},
        {"the gap is too wide for a door", {walls[0], box({7, 0, 1.35f}, {10, 3, 1.65f})}},
        {"the walls stand in different lines", {walls[0], box({4, 0, 2.85f}, {10, 3, 3.15f})}},
        {"low walls", {box({-10, 0, 1.35f}, {2, 1.2f, 1.65f}), box({4, 0, 1.35f}, {10, 1.2f, 1.65f})}},
    };
    for (const Case& c : none) EXPECT_TRUE(render::findDoorways(c.walls, {}).empty()) << c.what;
}

TEST(DressingTest, ASignNamesTheRoomBehindTheDoorAndNeverThePassage) {
    std::vector<Box3> walls{box({-10, 0, 1.35f}, {2, 3, 1.65f}), box({4, 0, 1.35f}, {10, 3, 1.65f})};
    auto doors = render::findDoorways(walls, {});
    // The room boxes end at z = 1.7 and 1.3, 0.05 m short of the wall's faces at 1.65 and 1.35, so
    // the search for the room behind a door has to reach across the wall and that small gap. The
    // last field marks a passage, which gets no sign of its own.
    std::vector<render::Room> rooms{{"Exam Room", box({-10, 0, 1.7f}, {10, 3, 20}), false},
                                    {"Corridor", box({-10, 0, -1.3f}, {10, 3, 1.3f}), true}};
    auto signs = render::signsFor(doors, rooms);
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0].text, "Exam Room");
    // The doorway's centre line is z = 1.5, so a smaller z is the side from which somebody walks
    // into the exam room.
    EXPECT_LT(signs[0].position.z, 1.5f) << "on the corridor's face";
    EXPECT_EQ(signs[0].facing, Vector3(0, 0, -1));
    EXPECT_GT(signs[0].position.y, doors[0].height);
    // Between two rooms each face names the other one.
    rooms[1] = {"Kitchen", box({-10, 0, -8}, {10, 3, 1.3f}), false};
    // The doors are unchanged. Replacing the passage with an ordinary room is what brings the
    // count from one sign to two.
    signs = render::signsFor(doors, rooms);
    ASSERT_EQ(signs.size(), 2u);
    // A plate facing -z is read by someone standing in the kitchen, so it has to name the room on
    // the +z side.
    for (const auto& s : signs) EXPECT_EQ(s.text, s.facing.z < 0 ? "Exam Room" : "Kitchen") << s.facing.z;
}

TEST(DressingTest, NamesAndShapesPickTheLook) {
    using render::Furniture;
    using render::Surface;
    // The ending that tells what the object does is dropped and the rest is split at its capitals,
    // so the lone B of ClassroomB stays as a word of its own.
    EXPECT_EQ(render::roomTitle("ExamRoomTrigger"), "Exam Room");
    EXPECT_EQ(render::roomTitle("ClassroomBTrigger"), "Classroom B");
    EXPECT_EQ(render::roomTitle("KidsBedroomLights"), "Kids Bedroom");
    struct Case {
        const char* name;
        MeshShape shape;
        Vector3 size;
        Surface surface;
        Furniture furniture;
        bool wall, light;
    };
    const Color grey{0.8f, 0.78f, 0.7f, 1}, brown{0.45f, 0.3f, 0.2f, 1};
    // Rows with similar shapes keep the rules apart: Stall0 is tall and thin like North0 but must
    // not count as a wall, and Floor, HouseFloor and Yard are all flat boxes that differ in
    // surface.
    const Case cases[] = {
        {"Floor", MeshShape::Box, {40, 1, 44}, Surface::Tiles, Furniture::None, false, false},
        {"HouseFloor", MeshShape::Box, {24, 1, 18}, Surface::Planks, Furniture::None, false, false},
        {"Yard", MeshShape::Box, {36, 1, 36}, Surface::Grass, Furniture::None, false, false},
        {"Rug", MeshShape::Plane, {3, 1, 2}, Surface::Carpet, Furniture::None, false, false},
        {"North0", MeshShape::Box, {40, 3, 0.3f}, Surface::Paint, Furniture::None, true, false},
        {"Stall0", MeshShape::Box, {2.6f, 2, 0.15f}, Surface::Plain, Furniture::Stall, false, false},
        {"KidsBed", MeshShape::Box, {2, 0.6f, 3}, Surface::Wood, Furniture::Bed, false, false},
        {"ExamStudentDesk0",
         MeshShape::Box,
         {1.2f, 0.8f, 0.8f},
         Surface::Wood,
         Furniture::Desk,
         false,
         false},
        {"Bookcase", MeshShape::Box, {0.6f, 2, 2}, Surface::Wood, Furniture::Bookcase, false, false},
        {"CeilingLight", MeshShape::Box, {8, 0.05f, 10}, Surface::Emissive, Furniture::None, false, true},
        {"Papers", MeshShape::Box, {0.4f, 0.05f, 0.3f}, Surface::Plain, Furniture::None, false, false},
    };
    for (const Case& c : cases) {
        // The colour passed in depends on the expected surface: rows that expect Wood go in brown,
        // the others grey. A new wooden row therefore gets brown without saying so.
        render::Look look =
            render::lookOf(c.name, c.shape, c.size, c.surface == Surface::Wood ? brown : grey);
        EXPECT_EQ(look.surface, c.surface) << c.name;
        EXPECT_EQ(look.furniture, c.furniture) << c.name;
        EXPECT_EQ(look.wall, c.wall) << c.name;
        EXPECT_EQ(look.roomLight, c.light) << c.name;
    }
}

TEST(DressingTest, ABedsHeadboardStandsAgainstTheWall) {
    // The tallest part of a bed is its headboard, at the end that touches the wall.
    for (int back : {2, 3, 0}) {
        std::vector<render::Part> parts;
        // The side numbers used here are 2 for +z, 3 for -z and 0 for +x, the same numbering that
        // nearestWallSide returns below.
        render::furnitureParts(render::Furniture::Bed, {2, 0.6f, 3}, {0.3f, 0.6f, 0.8f, 1}, back, parts);
        // This has to be an ASSERT, because max_element on an empty list would give an iterator
        // that must not be dereferenced.
        ASSERT_GE(parts.size(), 4u);
        auto tallest = std::max_element(parts.begin(), parts.end(),
                                        [](const auto& a, const auto& b) { return a.size.y < b.size.y; });
        // The fourth column of a glm matrix is its translation, so this is where the part sits
        // relative to the middle of the bed.
        glm::vec3 at(tallest->local[3]);
        glm::vec3 wall = back == 2   ? glm::vec3(0, 0, 1)
                         : back == 3 ? glm::vec3(0, 0, -1)
                                     : glm::vec3(1, 0, 0);
        // The dot product measures how far the headboard lies towards the wall. At the opposite
        // end of the bed it would be negative, so a headboard on the wrong side fails as surely as
        // one in the middle.
        EXPECT_GT(glm::dot(at, wall), 0.5f) << back;
    }
    // A wall 0.2 m to the north of a box is its nearest.
    EXPECT_EQ(
        render::nearestWallSide(box({-1, 0, -1.5f}, {1, 0.6f, 1.5f}), {box({-5, 0, 1.7f}, {5, 3, 1.9f})}), 2);
    // Since 0 is a real side, "no wall" is -1, and a caller has to test for a negative value
    // rather than for zero.
    EXPECT_EQ(render::nearestWallSide(box({-1, 0, -1.5f}, {1, 0.6f, 1.5f}), {}), -1);
}

// ---- in the window ----

class WorldLookTest : public test::GameRenderFixture {
protected:
    // Reaches the level through the menu: loads the school, picks Level0, skips the cutscene and
    // ends by checking that the player is active. Call it before player(), which dereferences the
    // GameManager instance.
    void intoActivity0() {
        script(
            "load School\nframes 3\nclick @LevelSelection:/Canvas/Scroll/Mode1/Level0\nframes 5\n"
            "advance 1\nclick @GamePlay:/Canvas/CutsceneSkip\nframes 10\nexpect active @GamePlay:/Player "
            "true");
    }
    // Replaces the game's camera for the following frames. The two points must differ, since their
    // difference is normalized. Draw a frame before calling onScreen, which projects through the
    // last view drawn and would otherwise use the previous camera.
    void lookFrom(const Vector3& eye, const Vector3& at) {
        render::ViewPose pose;
        pose.position = eye;
        pose.rotation = LookRotation(glm::normalize(at - eye), Vec3::up);
        // The pose is captured by value because the provider is called after this function has
        // returned.
        window().setCameraProvider([pose] { return std::optional<render::ViewPose>(pose); });
    }
    Vector2 onScreen(const Vector3& world) {
        auto p = window().lastView().toScreen(world, window().width(), window().height());
        EXPECT_TRUE(p.has_value());
        // A point without a screen position fails the test but does not stop it; the caller goes
        // on with (-1, -1).
        return p.value_or(Vector2(-1.0f));
    }
    // Measures a square of 2 * half pixels a side, 8 by 8 by default, so that a single pixel on an
    // edge does not decide the result.
    float patch(const ImageData& img, const Vector2& p, int half = 4) {
        return brightness(img, Rect(p.x - half, p.y - half, 2.0f * half, 2.0f * half));
    }
    GameObject& player() { return *GameManager::instance->Player; }
};

TEST_F(WorldLookTest, ABoxOnTheFloorShadowsTheSideAwayFromTheSun) {
    GameObject& slab = GameObject::Create("Slab");
    // The slab is 1 m thick, so with its centre at -0.5 its top is the plane y = 0, where the
    // sampled points lie.
    slab.transform().setPosition({0, -0.5f, 0});
    auto& floor = slab.AddComponent<MeshRenderer>();
    floor.size = {20, 1, 20};
    floor.color = {0.6f, 0.6f, 0.6f, 1};
    GameObject& crate = GameObject::Create("Crate");
    crate.transform().setPosition({0, 0.5f, 0});
    crate.AddComponent<MeshRenderer>().color = {0.8f, 0.3f, 0.3f, 1};
    // The eye is set back 0.5 m from straight overhead, which keeps the view direction from being
    // parallel to the up vector.
    lookFrom({0, 9, -0.5f}, {0, 0, 0});
    window().drawFrame();
    // The sun travels towards -x and +z: the floor just past the box's +z face lies in its shadow, the
    // floor the same distance before its -z face in the light.
    Vector2 away = onScreen({-0.2f, 0, 0.8f}), toward = onScreen({0.2f, 0, -0.8f}),
            open = onScreen({3, 0, 3});
    ImageData shot = window().capture();
    keep(shot, "shadow.png");
    EXPECT_TRUE(window().scene().shadowsDrawn());
    EXPECT_LT(patch(shot, away), 0.75f * patch(shot, toward));
    // Open floor at (3, 3) is the reference: it shows that the side towards the sun is fully lit,
    // so the ratio above is not met by two shaded patches.
    EXPECT_NEAR(patch(shot, toward), patch(shot, open), 0.03f);
    // Without the sun's shadows both sides are lit alike: the dark patch was the shadow.
    window().scene().shadows = false;
    // The camera has not moved, so the screen points worked out before still fit this second
    // picture.
    shot = window().capture();
    EXPECT_NEAR(patch(shot, away), patch(shot, toward), 0.03f);
}

TEST_F(WorldLookTest, TheExamRoomsDoorCarriesItsNameFacingTheCorridor) {
    intoActivity0();
    // This puts the student 20 m to the side of an eye that looks along +z at x = 3, out of the
    // picture of the door.
    player().transform().setPosition({-17, 0, 0});
    lookFrom({3, 1.6f, -1.2f}, {3, 2.4f, 1.5f});
    window().drawFrame();
    const auto& signs = window().scene().signs();
    auto exam = std::find_if(signs.begin(), signs.end(), [](const auto& s) { return s.text == "Exam Room"; });
    ASSERT_NE(exam, signs.end());
    // Over the exam room's door (the gap from x = 2 to 4 in the corridor's north wall), on the corridor's
    // face; no sign names the corridor itself.
    EXPECT_GT(exam->position.x, 2.0f);
    EXPECT_LT(exam->position.x, 4.0f);
    EXPECT_LT(exam->position.z, 1.5f);
    EXPECT_LT(exam->facing.z, -0.9f);
    // The door has a second face inside the exam room, but the corridor behind it is a passage, so
    // one plate is all there may be.
    EXPECT_EQ(std::count_if(signs.begin(), signs.end(), [](const auto& s) { return s.text == "Exam Room"; }),
              1);
    EXPECT_TRUE(std::none_of(signs.begin(), signs.end(), [](const auto& s) { return s.text == "Corridor"; }));
    for (const char* room : {"Staff Room", "Classroom B", "Classroom C", "Science Lab", "Toilets"})
        EXPECT_TRUE(std::any_of(signs.begin(), signs.end(), [&](const auto& s) { return s.text == room; }))
            << room;

    // In the picture: the blue plate with light lettering where the sign is.
    ImageData shot = window().capture();
    keep(shot, "sign.png");
    Vector2 c = onScreen(exam->position);
    int plate = 0, letters = 0;
    for (int dy = -12; dy <= 12; ++dy)
        for (int dx = -90; dx <= 90; ++dx) {
            Color p = pixel(shot, c.x + dx, c.y + dy);
            // The upper limit on blue keeps bright pixels out of the plate count. Lettering needs
            // blue above 0.7, so no pixel is counted as both.
            if (p.b > p.r + 0.15f && p.b < 0.6f) ++plate;
            if (p.r > 0.8f && p.g > 0.8f && p.b > 0.7f) ++letters;
        }
    EXPECT_GT(plate, 400);
    EXPECT_GT(letters, 100);
}

TEST_F(WorldLookTest, BelowTheHorizonThereIsLandNeverSky) {
    intoActivity0();
    // From the play camera's place, looking a little down so that the horizon is in the picture.
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    Vector3 eye = cam->transform().position();
    Vector3 ahead = cam->transform().rotation() * Vec3::forward;
    // Dropping the vertical part makes the direction level. It is then normalized again, so the
    // steps along it below are true metres.
    ahead.y = 0;
    ahead = glm::normalize(ahead);
    lookFrom(eye, eye + ahead * 10.0f - Vector3(0, 1.2f, 0));
    window().drawFrame();
    // A point at eye height straight ahead projects onto the horizon line whatever its distance.
    float horizon = onScreen(eye + ahead * 400.0f).y;
    // The two limits make sure that there is picture on both sides of the horizon; otherwise one
    // of the counts below would prove nothing.
    ASSERT_GT(horizon, 100.0f);
    ASSERT_LT(horizon, 700.0f);
    ImageData shot = window().capture();
    keep(shot, "horizon.png");
    const Color top = window().scene().skyColor, low = window().scene().horizonColor;
    // Finds the nearest point on the line between the horizon and top colours and accepts the
    // pixel if no channel is more than 0.03 away from it. Clamping t stops the line at its two
    // ends. The two sky colours must differ, or the division is by zero.
    auto skyLike = [&](const Color& c) {
        glm::vec3 a(low.r, low.g, low.b), b(top.r, top.g, top.b), p(c.r, c.g, c.b);
        float t = std::clamp(glm::dot(p - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
        glm::vec3 d = glm::abs(p - (a + (b - a) * t));
        return std::max({d.x, d.y, d.z}) < 0.03f;
    };
    int below = 0, above = 0;
    for (int y = 0; y < shot.height; y += 2)
        for (int x = 0; x < shot.width; x += 2) {
            // Screen y grows upwards here, so smaller values are below the horizon. Three pixels
            // on either side are left out, where land and sky blend.
            if (y < horizon - 3 && skyLike(pixel(shot, x, y))) ++below;
            if (y > horizon + 3 && skyLike(pixel(shot, x, y))) ++above;
        }
    EXPECT_EQ(below, 0);
    EXPECT_GT(above, 2000) << "the sky is drawn above the horizon";
}

TEST_F(WorldLookTest, RoomLightsLightTheFloorButDoNotTintTheStudent) {
    intoActivity0();
    // The student is moved through every room: keep the teacher out of it, or a chase's edge flash
    // tints the picture.
    GameObject* teacher = GameObject::Find("Teacher");
    ASSERT_NE(teacher, nullptr);
    teacher->SetActive(false);
    GameObject* rooms = GameObject::Find("Rooms");
    ASSERT_NE(rooms, nullptr);
    int checked = 0;
    for (size_t i = 0; i < rooms->transform().childCount(); ++i) {
        GameObject& room = rooms->transform().GetChild(i)->gameObject();
        GameObject* light = nullptr;
        for (size_t k = 0; k < room.transform().childCount(); ++k)
            if (room.transform().GetChild(k)->gameObject().name() == "CeilingLight")
                light = &room.transform().GetChild(k)->gameObject();
        // Children of Rooms without a ceiling light are passed over and not counted, which the
        // total at the end relies on.
        if (!light) continue;
        Vector3 at = light->transform().position();
        player().transform().setPosition({at.x, 0, at.z - 1.0f});
        frames(3);
        // Switches the whole room object and draws a frame before projecting, so that the point
        // 0.8 m above the student's feet is found in the current view.
        auto studentColour = [&](bool lit) {
            room.SetActive(lit);
            window().drawFrame();
            Vector2 p = onScreen(player().transform().position() + Vector3(0, 0.8f, 0));
            return pixel(window().capture(), p.x, p.y);
        };
        // The two are evaluated in this order, so the room is left switched on.
        Color off = studentColour(false), on = studentColour(true);
        // The ratio catches a pale veil that the difference alone would miss: red 0.2 and blue 0.6
        // pass, but with 0.1 added to both, 0.7 is still 0.25 above 0.3 yet no longer 2.5 times as
        // much.
        EXPECT_TRUE(on.b > on.r + 0.25f && on.b > 2.5f * on.r) << room.name() << ": the student stays blue";
        EXPECT_LT(std::abs(on.r - off.r), 0.1f) << room.name() << ": no translucent box over the student";
        EXPECT_LT(std::abs(on.g - off.g), 0.12f) << room.name();
        ++checked;
    }
    // Without this count the test would pass even if no lights were found and the loop checked
    // nothing.
    EXPECT_EQ(checked, 7);
}

TEST_F(WorldLookTest, ARoomsLightThrowsAPoolThatFadesWithinAFewMetres) {
    GameObject& slab = GameObject::Create("Slab");
    slab.transform().setPosition({0, -0.5f, 0});
    auto& floor = slab.AddComponent<MeshRenderer>();
    floor.size = {40, 1, 40};
    floor.color = {0.5f, 0.5f, 0.5f, 1};
    // The name matters: it is the one that the table of looks above expects to be reported as a
    // room light.
    GameObject& light = GameObject::Create("CeilingLight");
    light.transform().setPosition({2, 2.8f, 3});
    light.AddComponent<MeshRenderer>().color = {1, 1, 0.9f, 1};
    lookFrom({2, 14, -3}, {2, 0, 3});
    // Under the light, half-way out of its pool (0.62 m from its centre, fading over 1.8 m past that edge)
    // and well beyond it.
    std::vector<Vector3> spots{{2, 0, 3}, {2.0f + 0.62f + 0.9f, 0, 3}, {2.0f + 5.0f, 0, 3}};
    // Gives the brightness at the three spots with the light on or off. Comparing the two runs
    // spot by spot cancels the sun and the floor's own colour.
    auto shades = [&](bool lit) {
        light.SetActive(lit);
        window().drawFrame();
        ImageData shot = window().capture();
        std::vector<float> out;
        for (const Vector3& p : spots) out.push_back(patch(shot, onScreen(p), 3));
        return out;
    };
    std::vector<float> on = shades(true), off = shades(false);
    EXPECT_GT(on[0], off[0] + 0.08f) << "the floor under the light is lit by it";
    EXPECT_GT(on[1], off[1] + 0.02f) << "half-way out it is lit less";
    // Compares the gains rather than the brightnesses: half-way out the light must add at least
    // 0.02 less than it does at the centre.
    EXPECT_LT(on[1] - off[1], on[0] - off[0] - 0.02f);
    // This spot is 5 m from the centre, well past the pool's end at 0.62 + 1.8 = 2.42 m.
    EXPECT_NEAR(on[2], off[2], 0.01f) << "beyond the fade the floor is as it is";
}

TEST_F(WorldLookTest, AWallBetweenTheEyeAndTheStudentIsCutOpen) {
    intoActivity0();
    // The student in the corridor, the eye in the exam room: the corridor's north wall stands between.
    player().transform().setPosition({-5, 0, -0.3f});
    frames(2);
    lookFrom({-5, 2.0f, 7}, {-5, 0.9f, -0.3f});
    window().drawFrame();
    // The line from the eye to the student crosses the wall's middle at x = -5, about 1.2 m up.
    // The second point is at that height but 3.5 m to the side, away from the opening.
    Vector2 student = onScreen({-5, 0.9f, -0.3f}), wall = onScreen({-8.5f, 1.2f, 1.35f});
    ImageData shot = window().capture();
    keep(shot, "cutaway.png");
    Color s = pixel(shot, student.x, student.y), w = pixel(shot, wall.x, wall.y);
    EXPECT_TRUE(s.b > s.r + 0.25f && s.b > 2.5f * s.r) << "the student is seen through the wall";
    // The student's blue exceeds red by more than 0.25, so a difference below 0.2 cannot be his
    // colour showing through here as well.
    EXPECT_LT(std::abs(w.r - w.b), 0.2f) << "the wall away from the line of sight stays";
}

TEST_F(WorldLookTest, TheObjectivesTargetIsMarked) {
    intoActivity0();
    GameObject* papers = GameObject::Find("Papers");
    ASSERT_NE(papers, nullptr);
    // The measured spot is 1.6 m beside the papers, so it is the mark around them that counts and
    // not the papers themselves.
    Vector3 at = papers->transform().position() + Vector3(0, -0.15f, 1.6f);
    player().transform().setPosition({-17, 0, 0});
    lookFrom(at + Vector3(0, 3, -3), at);
    auto golden = [&](const ImageData& img) {
        Vector2 p = onScreen(at);
        double sum = 0;
        int n = 0;
        for (int dy = -30; dy <= 30; dy += 2)
            for (int dx = -30; dx <= 30; dx += 2) {
                Color c = pixel(img, p.x + dx, p.y + dy);
                // Yellowness: grey gives 0, while a colour such as (1, 0.8, 0.2) gives 0.9 - 0.2 =
                // 0.7. It is averaged over 31 by 31 samples around the spot.
                sum += (c.r + c.g) * 0.5f - c.b;
                ++n;
            }
        return sum / n;
    };
    window().drawFrame();
    // Has to be taken before the highlight is set, as the reference for the comparison at the end.
    double plain = golden(window().capture());
    // The program marks what the guide arrow points at.
    window().setHighlight([]() -> const GameObject* {
        // The first arrow that has a target decides; with no such arrow the result is null,
        // meaning there is nothing to mark.
        for (ArrowController* a : FindObjectsOfType<ArrowController>())
            if (a->Target) return a->Target.get();
        return nullptr;
    });
    window().drawFrame();
    ImageData shot = window().capture();
    keep(shot, "objective.png");
    // Compared with the same view before marking, so a floor that is yellowish by itself does not
    // satisfy the test.
    EXPECT_GT(golden(shot), plain + 0.06);
}

}  // namespace
}  // namespace hp
