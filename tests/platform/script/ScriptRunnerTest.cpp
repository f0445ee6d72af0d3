// The script runner counts expectations and errors and reads values through reflection.

#include <gtest/gtest.h>

#include <sstream>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/script/ScriptRunner.h"

namespace {

struct ScriptResult {
    int passed;
    int failed;
    std::string output;
};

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

TEST(ScriptRunner, ErrorsCountAsFailures) {
    struct Case {
        const char* line;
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
    opts.root = HP_TEST_DATA "/anim";
    hp::Engine engine(opts);
    auto& door = hp::GameObject::Create("Door");
    auto& anim = door.AddComponent<hp::Animator>();
    anim.controller = "AnimTest/Door";
    std::ostringstream out;
    hp::ScriptRunner runner(engine, out);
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
