// The script runner counts expectations and errors and reads values through reflection.

#include <gtest/gtest.h>

#include <sstream>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/script/ScriptRunner.h"
#include "platform/time/Time.h"

namespace {

// Runs short script texts through a script runner and checks how many expectations passed and
// failed and what the output says. Most tests go through one helper that builds a fresh engine per
// text, so no state passes from one script to the next. Two tests need objects of their own in the
// scene; they build the engine first, add the objects and then hand the same engine to the runner.
// The number comparison behind the expectations is also called directly, without an engine or
// script.
struct ScriptResult {
    int passed;
    int failed;
    std::string output;
};

// The engine, stream and runner are locals, so the tallies and the text are copied into the result
// before they go away. The name "t" passed with the text is what the runner puts before the line
// number in a message, as in "t:4:".
ScriptResult runScript(const std::string& text) {
    hp::EngineOptions opts;
    opts.seed = 1;
    opts.root = HP_SOURCE_ROOT;
    hp::Engine engine(opts);
    std::ostringstream out;
    hp::ScriptRunner runner(engine, out);
    runner.runText(text, "t");
    return {runner.passed(), runner.failed(), out.str()};
}

TEST(ScriptRunner, CountsPassedAndFailedExpectationsWithLineNumbers) {
    ScriptResult r = runScript(
        "load Demo\n"
        "# a comment\n"
        "expect DemoTicker.ticks 0\n"
        "expect DemoTicker.ticks 5\n"
        "advance 1.05\n"
        "expect log \"tick 1\"\n"
        "expect nolog \"tick 1\"\n");
    EXPECT_EQ(r.passed, 2);
    EXPECT_EQ(r.failed, 2);
    EXPECT_NE(r.output.find("t:4: expected DemoTicker.ticks = 5, got 0"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("t:7:"), std::string::npos) << r.output;
}

// Each bad line gets its own engine and follows a "load Demo", so the objects it names exist. A
// count of exactly 1 means that the load added no failure and that the bad line was counted once.
TEST(ScriptRunner, ErrorsCountAsFailures) {
    struct Case {
        const char* line;
        // Only a fragment of the message, looked up with find, so the wording around it can change
        // without touching the table.
        const char* message;
    } cases[] = {
        {"frobnicate", "unknown command"},
        {"expect NoSuchType.x 1", "unknown type 'NoSuchType'"},
        {"call DemoDoor.Nope()", "no op 'Nope' on DemoDoor"},
        {"set DemoTicker.limit \"many\"", "is not a int"},
        {"expect DemoTicker.nothing 1", "no field 'nothing'"},
        {"load NoSuchScene", "could not be loaded"},
        {"key down Nokey", "unknown key"},
        {"click @Demo:/Spinner", "nothing clickable"},
        // Numbers no integer holds (a cast of them was undefined).
        {"seed -1", "seed needs a whole number"},
        {"seed 1e300", "seed needs a whole number"},
        {"seed nan", "seed needs a whole number"},
        {"frames 1e30", "frames needs a count"},
        {"frames nan", "frames needs a count"},
        {"prefs set Cash int 3e9", "is not a whole int"},
        {"prefs set Cash int inf", "is not a whole int"},
        {"expect DemoTicker#nan.ticks 0", "bad index"},
        {"expect DemoTicker#1e20.ticks 0", "bad index"},
    };
    for (const Case& c : cases) {
        ScriptResult r = runScript(std::string("load Demo\n") + c.line + "\n");
        EXPECT_EQ(r.failed, 1) << c.line;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.line << " -> " << r.output;
    }
}

// Twelve of the lines are expectations; load, set, call, prefs set and timescale add nothing to
// the passed count. Adding or removing an "expect" line means changing the 12 below.
TEST(ScriptRunner, ReadsAndWritesThroughReflection) {
    ScriptResult r = runScript(
        "load Demo\n"
        "set DemoTicker.limit 7\n"
        "expect DemoTicker.limit 7\n"
        "expect DemoTicker.interval ~1.0±0.01\n"
        "expect DemoDoor.panel.name Panel\n"
        "expect DemoDoor.panel.transform.localScale (2, 3, 0.2)\n"
        "expect DemoDoor.panel.transform.localScale.y 3\n"
        "expect DemoTicker.onDone.count 1\n"
        "expect DemoSpinner.gameObject.DemoSpinner.degreesPerSecond 45\n"
        "call DemoDoor.Open()\n"
        "expect DemoDoor.isOpen true\n"
        "expect active @Demo:/Door/Panel false\n"
        "prefs set Name string Ada\n"
        "expect prefs Name Ada\n"
        "expect prefs Missing none\n"
        "timescale 0.0001\n"
        "expect Time::timeScale 0.0001\n");
    EXPECT_EQ(r.failed, 0) << r.output;
    EXPECT_EQ(r.passed, 12);
}

// The single failure has to come from the click: the SetActive call before it must succeed, or the
// count would be 2.
TEST(ScriptRunner, ClickRefusesHiddenButtons) {
    ScriptResult r = runScript(
        "load Demo\n"
        "call @Demo:/CloseButton.SetActive(false)\n"
        "click @Demo:/CloseButton\n");
    EXPECT_EQ(r.failed, 1);
    EXPECT_NE(r.output.find("refused: hidden"), std::string::npos) << r.output;
}

}  // namespace

namespace {

TEST(ScriptRunner, ReadsAnimatorParametersByName) {
    hp::EngineOptions opts;
    opts.seed = 1;
    // The controller name set below is looked up in the test data under this root, not in the
    // repository's own tree.
    opts.root = HP_TEST_DATA "/anim";
    hp::Engine engine(opts);
    auto& door = hp::GameObject::Create("Door");
    auto& anim = door.AddComponent<hp::Animator>();
    anim.controller = "AnimTest/Door";
    std::ostringstream out;
    hp::ScriptRunner runner(engine, out);
    // "Open" is read as an animator parameter by its name, after the component. It reads false,
    // then true once the trigger is set, with no advance or frames command in between. A name that
    // is neither field nor parameter is an error and gives the one failure.
    runner.runText(
        "expect @/Door.Animator.Open false\n"
        "call @/Door.Animator.SetTrigger(\"Open\")\n"
        "expect @/Door.Animator.Open true\n"
        "expect @/Door.Animator.NoSuchParameter 1\n",
        "t");
    EXPECT_EQ(runner.passed(), 2) << out.str();
    EXPECT_EQ(runner.failed(), 1);
    EXPECT_NE(out.str().find("no field 'NoSuchParameter'"), std::string::npos) << out.str();
}

}  // namespace

namespace {

// Small values need a relative test: 0.0001 and 0.00001 differ by only 0.00009, yet must not
// match. An expected 0 has nothing to be relative to, so 1e-8 still passes there and 1e-5 does
// not. With an explicit "±" the given width alone decides: 0.71 is 0.02 from 0.69 and passes at
// 0.035, 0.73 is 0.04 away and fails.
TEST(ScriptRunner, NumbersCompareRelativelyBelowOneAndExplicitTolerancesStay) {
    struct Case {
        // Casting to float first leaves the rounding a float field would have, so the match cannot
        // rest on exact equality of doubles.
        double actual;
        const char* expected;
        bool match;
    } cases[] = {
        {static_cast<float>(0.00001), "0.00001", true},  // the win/loss panels' time scale, as a float
        {static_cast<float>(0.0001), "0.00001", false},  // the pause panel's
        {0.0, "0.00001", false},
        {static_cast<float>(0.00001), "0.0001", false},
        {0.0, "0", true},
        {1e-8, "0", true},
        {1e-5, "0", false},
        {120.00005, "120", true},
        {120.001, "120", false},
        {0.71, "~0.69±0.035", true},
        {0.73, "~0.69±0.035", false},
        {0.0, "~0.00001±0.0001", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hp::ScriptRunner::matches(hp::Value(c.actual), c.expected), c.match)
            << c.actual << " vs " << c.expected;
    // Each component follows the same rule as a single number: the x values differ tenfold, so the
    // vectors differ although y and z agree.
    EXPECT_FALSE(hp::ScriptRunner::matches(hp::Value(hp::Vector3(0.0001f, 0, 0)), "(0.00001, 0, 0)"));
    EXPECT_TRUE(hp::ScriptRunner::matches(hp::Value(hp::Vector3(0.00001f, 0, 2)), "(0.00001, 0, 2)"));
}

// Walks along +x at `speed` metres per game second.
class Strider : public hp::Behaviour {
public:
    float speed = 0.0f;
    void Update() override {
        // The step is scaled by deltaTime, so at time scale 0.5 the object covers half the ground
        // per frame but the same ground per game second, and at 0 it stands still.
        transform().setPosition(transform().position() + hp::Vector3(speed * hp::Time::deltaTime(), 0, 0));
    }
};

// The first and third speed checks pass. The second expects twice the real speed, the fourth has
// no game time to divide by at time scale 0, and the last names an object that does not exist,
// which makes three failures.
TEST(ScriptRunner, ExpectSpeedMeasuresMetresPerGameSecondOverTheWindow) {
    hp::EngineOptions opts;
    opts.seed = 1;
    opts.root = HP_SOURCE_ROOT;
    hp::Engine engine(opts);
    auto& walker = hp::GameObject::Create("Walker");
    walker.AddComponent<Strider>().speed = 0.69f;
    // This one frame before the script moves the walker too; it is the 1/60 in the position check
    // at the end.
    engine.step();
    std::ostringstream out;
    hp::ScriptRunner runner(engine, out);
    runner.runText(
        "expect speed @/Walker 2 ~0.69±0.0345\n"
        "expect speed @/Walker 2 ~1.38±0.069\n"
        "timescale 0.5\n"
        "expect speed @/Walker 2 ~0.69±0.0345\n"  // per game second, whatever the time scale
        "timescale 0\n"
        "expect speed @/Walker 1 0.69\n"
        "expect speed @/Nobody 1 0\n",
        "t");
    EXPECT_EQ(runner.passed(), 2) << out.str();
    EXPECT_EQ(runner.failed(), 3) << out.str();
    EXPECT_NE(out.str().find("got 0.6900 m/s"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("no game time passed"), std::string::npos) << out.str();
    // The windows are given in real seconds: two of 2 s at full speed, one of 2 s at half speed,
    // and nothing from the paused one. That is 0.69 * 5.0167, or about 3.46 m. The failed
    // measurement counts as well, since its frames ran all the same.
    EXPECT_NEAR(walker.transform().position().x, 0.69f * (1.0f / 60.0f + 2.0f + 2.0f + 2.0f * 0.5f), 0.02f)
        << "the measurement runs the frames of its window";
}

}  // namespace
