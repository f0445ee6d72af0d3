// `walkto` walks the player around the corridor's corner by movement input alone.

#include <gtest/gtest.h>

#include <sstream>

#include "NavTestSupport.h"
#include "platform/input/Input.h"
#include "platform/nav/ThirdPersonCharacter.h"
#include "platform/nav/ThirdPersonUserControl.h"
#include "platform/physics/Physics.h"
#include "platform/script/ScriptRunner.h"

namespace {

using namespace hp;

// Runs the walkto script command on a player in the baked corridor and checks both arrival and
// running out of time. The straight line from start to goal is cut off by the inner corner, so the
// player has to go around it.
class WalkTo : public hp::test::NavCorridorFixture {};

TEST_F(WalkTo, ThePlayerWalksAroundTheCornerAndArrives) {
    auto& player = GameObject::Create("Kid");
    player.setTag("Player");
    player.transform().setPosition({1.5f, 0.0f, 1.0f});
    player.AddComponent<ThirdPersonCharacter>().walkSpeed = 2.0f;
    player.AddComponent<ThirdPersonUserControl>();
    auto& goal = GameObject::Create("Goal");
    goal.transform().setPosition({10.5f, 0.0f, 10.5f});
    std::ostringstream out;
    ScriptRunner runner(engine(), out);
    // The way around is roughly 16 m, about 8 s at 2 m/s, well inside the 30 s allowed.
    runner.runText("walkto @/Goal 30\n", "t");
    EXPECT_EQ(runner.failed(), 0) << out.str();
    EXPECT_LT(Distance(player.transform().position(), goal.transform().position()), 1.2f);
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.0f) << "the axes are released afterwards";

    // Too little time: the line fails and says how far it got.
    goal.transform().setPosition({1.5f, 0.0f, 1.0f});
    // Half a second at 2 m/s covers about 1 m, while the goal is now some 13 m away.
    runner.runText("walkto @/Goal 0.5\n", "t");
    EXPECT_EQ(runner.failed(), 1);
    EXPECT_NE(out.str().find("did not reach"), std::string::npos) << out.str();
}

}  // namespace
