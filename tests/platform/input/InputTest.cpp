/*
 * Feeds key, pointer and touch events into an InputState and checks what it reports after
 * beginFrame. Events gather between frames, and beginFrame turns them into the held, pressed and
 * released answers for one frame, so the tests send events first, begin a frame and then ask. Axis
 * overrides are the exception and take effect at once. Buttons and axes are derived from keys by
 * name, and an unknown name is answered neutrally with a single warning. The last test reads the
 * same state through the static Input calls, which need a current InputState to forward to.
 */
#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include "platform/app/Log.h"

namespace hp {
namespace {

// Seconds per frame. The smoothed axis values expected below are worked out from it, so changing
// it means recomputing them.
constexpr float kDt = 0.1f;

TEST(KeyNames, ParseCaseInsensitivelyAndRoundTrip) {
    // A name has to match as a whole apart from case: a missing letter, a trailing space or a
    // second digit gives no key. Single digits stand for the Alpha keys.
    const std::pair<const char*, std::optional<KeyCode>> cases[] = {
        {"W", KeyCode::W},
        {"w", KeyCode::W},
        {"Escape", KeyCode::Escape},
        {"ESCAPE", KeyCode::Escape},
        {"leftarrow", KeyCode::LeftArrow},
        {"Space", KeyCode::Space},
        {"Mouse0", KeyCode::Mouse0},
        {"0", KeyCode::Alpha0},
        {"9", KeyCode::Alpha9},
        {"Alpha5", KeyCode::Alpha5},
        {"", std::nullopt},
        {"10", std::nullopt},
        {"LeftArro", std::nullopt},
        {"W ", std::nullopt},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(keyFromName(name), key) << "'" << name << "'";

    // Relies on the codes running from 0 without gaps. Two codes sharing one name would fail here,
    // since the name can lead back to only one of them.
    for (size_t i = 0; i < kKeyCodeCount; ++i) {
        auto key = static_cast<KeyCode>(i);
        EXPECT_EQ(keyFromName(keyName(key)), key) << keyName(key);
    }
    // The first value past the last code must still give a printable name.
    EXPECT_STREQ(keyName(static_cast<KeyCode>(kKeyCodeCount)), "None");
}

// Gives each test a new InputState and a log sink, so held keys and counted warnings do not carry
// over from one test to the next.
class InputStateTest : public ::testing::Test {
protected:
    void SetUp() override { log::addSink(capture); }
    void TearDown() override {
        log::removeSink(*capture);
        // The current state is a static pointer and the InputState dies with the fixture, so the
        // pointer must be cleared before that.
        InputState::setCurrent(nullptr);
    }
    InputState in;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
};

TEST_F(InputStateTest, KeyChangesShowOnlyAfterBeginFrameAndLatchForOneFrame) {
    struct Frame {
        const char* event;  // what happens before beginFrame
        bool held, down, up;
    };
    const Frame frames[] = {
        {"press", true, true, false},
        {"", true, false, false},
        {"press (repeat)", true, false, false},
        {"release", false, false, true},
        {"", false, false, false},
        // Pressed and released between two frames: seen down for a frame, released on the next.
        {"tap", true, true, false},
        {"", false, false, true},
        {"", false, false, false},
    };
    for (const Frame& f : frames) {
        std::string e = f.event;
        if (e == "press" || e == "press (repeat)") in.keyEvent(KeyCode::W, true);
        if (e == "release") in.keyEvent(KeyCode::W, false);
        if (e == "tap") {
            in.keyEvent(KeyCode::W, true);
            in.keyEvent(KeyCode::W, false);
        }
        // Checked for the first press only: on the repeat the key is already held from an earlier
        // frame.
        if (e == "press") {
            EXPECT_FALSE(in.key(KeyCode::W)) << "visible before beginFrame";
        }
        in.beginFrame(kDt);
        SCOPED_TRACE(e);
        EXPECT_EQ(in.key(KeyCode::W), f.held);
        EXPECT_EQ(in.keyDown(KeyCode::W), f.down);
        EXPECT_EQ(in.keyUp(KeyCode::W), f.up);
        // W is the one key used in this test, so anyKey has to agree with it.
        EXPECT_EQ(in.anyKey(), f.held);
    }
}

TEST_F(InputStateTest, ButtonsFollowTheirKeys) {
    // Fire1 is listed twice because either of two keys drives it. The loop releases each key
    // before the next row, so a row starts with nothing held.
    const std::pair<const char*, KeyCode> singles[] = {
        {"Jump", KeyCode::Space},        {"Cancel", KeyCode::Escape}, {"Submit", KeyCode::Return},
        {"Fire1", KeyCode::LeftControl}, {"Fire1", KeyCode::Mouse0},
    };
    for (const auto& [button, key] : singles) {
        SCOPED_TRACE(button);
        in.keyEvent(key, true);
        in.beginFrame(kDt);
        EXPECT_TRUE(in.button(button));
        EXPECT_TRUE(in.buttonDown(button));
        in.keyEvent(key, false);
        in.beginFrame(kDt);
        EXPECT_FALSE(in.button(button));
        EXPECT_TRUE(in.buttonUp(button));
    }

    // Fire1 stays held while either of its keys is, and is released only with the last one.
    in.pointerButton(0, true);
    in.keyEvent(KeyCode::LeftControl, true);
    in.beginFrame(kDt);
    // The mouse button itself goes up in this frame, yet Fire1 must report neither a release nor a
    // gap, because LeftControl still holds it.
    in.pointerButton(0, false);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.mouseButtonUp(0));
    EXPECT_TRUE(in.button("Fire1"));
    EXPECT_FALSE(in.buttonUp("Fire1"));
    in.keyEvent(KeyCode::LeftControl, false);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.buttonUp("Fire1"));

    // Escape is not released here, so backPressed is tied to the press and lasts one frame,
    // however long the key is held.
    in.keyEvent(KeyCode::Escape, true);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.backPressed());
    in.beginFrame(kDt);
    EXPECT_FALSE(in.backPressed());

    // Two questions about the same unknown button log one line. The count covers the whole test,
    // so the known buttons must not have logged anything either.
    EXPECT_FALSE(in.button("Fire9"));
    EXPECT_FALSE(in.buttonDown("Fire9"));
    EXPECT_EQ(capture->lines.size(), 1u);
    EXPECT_TRUE(capture->contains("Fire9"));
}

TEST_F(InputStateTest, AxisMovesTowardKeysSnapsOnReversalAndFallsBack) {
    // A change is a sign and a key letter: "+D" presses D and "-D" releases it. An empty change
    // lets a frame pass with the same keys held.
    struct Step {
        const char* change;
        float raw, smoothed;
    };
    // dt 0.1 s, sensitivity and gravity 3/s: 0.3 per frame.
    const Step steps[] = {
        {"+D", 1.0f, 0.3f},   {"", 1.0f, 0.6f},    {"", 1.0f, 0.9f}, {"", 1.0f, 1.0f},
        {"+A", 0.0f, 0.7f},    // opposite keys cancel: gravity
        {"-D", -1.0f, -0.3f},  // reversal: jump to 0, then move
        {"", -1.0f, -0.6f},   {"-A", 0.0f, -0.3f}, {"", 0.0f, 0.0f}, {"", 0.0f, 0.0f},
    };
    for (const Step& s : steps) {
        std::string c = s.change;
        if (!c.empty()) {
            KeyCode k = c[1] == 'D' ? KeyCode::D : KeyCode::A;
            in.keyEvent(k, c[0] == '+');
        }
        in.beginFrame(kDt);
        SCOPED_TRACE(c);
        EXPECT_EQ(in.axisRaw("Horizontal"), s.raw);
        // Smoothed values are compared with a tolerance because repeated steps of 0.3 pick up
        // rounding, while raw values are exactly -1, 0 or 1.
        EXPECT_NEAR(in.axis("Horizontal"), s.smoothed, 1e-5f);
    }

    // The arrows drive the same axes; Vertical is W/S and the up/down arrows.
    in.keyEvent(KeyCode::LeftArrow, true);
    in.keyEvent(KeyCode::UpArrow, true);
    in.beginFrame(1.0f);
    EXPECT_EQ(in.axisRaw("Horizontal"), -1.0f);
    EXPECT_EQ(in.axis("Horizontal"), -1.0f);  // a long frame clamps at the target
    EXPECT_EQ(in.axisRaw("Vertical"), 1.0f);
}

TEST_F(InputStateTest, OverrideIsReturnedAsIsAndReleaseFallsBackFromIt) {
    in.keyEvent(KeyCode::D, true);
    in.beginFrame(kDt);
    // D is held, so the keys alone would give a raw value of 1. The override replaces that and
    // skips smoothing.
    in.setAxisOverride("Horizontal", -0.42f);
    EXPECT_EQ(in.axisRaw("Horizontal"), -0.42f);  // at once, not at the next frame
    in.beginFrame(kDt);
    EXPECT_EQ(in.axis("Horizontal"), -0.42f);
    EXPECT_EQ(in.axisRaw("Horizontal"), -0.42f);

    // With D released the target is 0 once the override goes. Smoothing starts from the overridden
    // value, not from the keys' earlier one: -0.42 + 0.3 = -0.12.
    in.keyEvent(KeyCode::D, false);
    in.clearAxisOverride("Horizontal");
    in.beginFrame(kDt);
    EXPECT_EQ(in.axisRaw("Horizontal"), 0.0f);
    EXPECT_NEAR(in.axis("Horizontal"), -0.12f, 1e-5f);

    // An override works for a name that is no known axis. Once it is cleared the name is unknown
    // again and reads 0.
    in.setAxisOverride("Throttle", 0.8f);
    EXPECT_EQ(in.axis("Throttle"), 0.8f);
    in.clearAxisOverride("Throttle");
    EXPECT_EQ(in.axis("Throttle"), 0.0f);
    EXPECT_EQ(in.axisRaw("Throttle"), 0.0f);
    EXPECT_EQ(capture->lines.size(), 1u);  // one warning for the now unknown name
}

TEST_F(InputStateTest, PointerGivesPositionDeltaAndMouseAxes) {
    in.pointerMoved({10.0f, 20.0f});
    in.beginFrame(kDt);
    EXPECT_EQ(in.mousePosition(), glm::vec2(10.0f, 20.0f));
    EXPECT_EQ(in.axisRaw("Mouse X"), 0.0f);  // the first position is not a movement

    // Movement is measured from the previous frame's position, not from the last event: 30 - 10 =
    // 20 and 25 - 20 = 5.
    in.pointerMoved({15.0f, 18.0f});
    in.pointerMoved({30.0f, 25.0f});
    in.beginFrame(kDt);
    EXPECT_EQ(in.axisRaw("Mouse X"), 20.0f);
    EXPECT_EQ(in.axis("Mouse Y"), 5.0f);

    // Without a new event the movement drops to 0 while the position stays.
    in.beginFrame(kDt);
    EXPECT_EQ(in.axis("Mouse X"), 0.0f);
    EXPECT_EQ(in.mousePosition(), glm::vec2(30.0f, 25.0f));

    in.pointerButton(2, true);
    // Button 2 is also visible as a key, but a press of button 3 is ignored.
    in.pointerButton(3, true);
    in.beginFrame(kDt);
    EXPECT_TRUE(in.mouseButton(2));
    EXPECT_TRUE(in.mouseButtonDown(2));
    EXPECT_TRUE(in.key(KeyCode::Mouse2));
    EXPECT_FALSE(in.mouseButton(3));
}

TEST_F(InputStateTest, TouchesBeginMoveAndEndOneFrameApart) {
    // Finger 2 begins, moves and ends before a single frame. It must still be seen as Began, at
    // its last position, with the end held back until the next frame.
    in.touchEvent({1, {5.0f, 5.0f}, TouchPhase::Began});
    in.touchEvent({2, {50.0f, 50.0f}, TouchPhase::Began});
    in.touchEvent({2, {60.0f, 50.0f}, TouchPhase::Moved});
    in.touchEvent({2, {60.0f, 50.0f}, TouchPhase::Ended});  // a tap between two frames
    in.beginFrame(kDt);
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
    EXPECT_EQ(in.touch(1).phase, TouchPhase::Began);
    EXPECT_EQ(in.touch(1).position, glm::vec2(60.0f, 50.0f));

    in.touchEvent({1, {7.0f, 5.0f}, TouchPhase::Moved});
    in.beginFrame(kDt);
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in.touch(0).position, glm::vec2(7.0f, 5.0f));
    EXPECT_EQ(in.touch(1).phase, TouchPhase::Ended);

    // An ended touch is reported for one frame and then removed. Finger 1 had no event this time,
    // so it turns Stationary.
    in.beginFrame(kDt);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).fingerId, 1);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Stationary);
    // An index past the last touch gives a touch with finger id -1.
    EXPECT_EQ(in.touch(5).fingerId, -1);
}

TEST_F(InputStateTest, FacadeForwardsToCurrentStateAndIsNeutralWithout) {
    in.keyEvent(KeyCode::Space, true);
    in.pointerMoved({3.0f, 4.0f});
    in.pointerButton(0, true);
    in.touchEvent({1, {1.0f, 1.0f}, TouchPhase::Began});
    in.setAxisOverride("Vertical", 0.5f);
    in.beginFrame(kDt);

    // Turns the answers into one list of floats, so that a single comparison covers them. The
    // expected lists below follow the same order.
    auto snapshot = [] {
        return std::vector<float>{float(Input::GetKey(KeyCode::Space)),
                                  float(Input::GetKeyDown(KeyCode::Space)),
                                  float(Input::GetButton("Jump")),
                                  float(Input::GetButtonDown("Fire1")),
                                  Input::GetAxis("Vertical"),
                                  Input::GetAxisRaw("Vertical"),
                                  Input::mousePosition().x,
                                  float(Input::GetMouseButton(0)),
                                  float(Input::GetMouseButtonDown(0)),
                                  float(Input::touchCount()),
                                  float(Input::GetTouch(0).fingerId),
                                  float(Input::anyKey()),
                                  float(Input::anyKeyDown())};
    };
    // The events went in before this call, so the facade has to read the state when asked, not
    // when events arrive.
    InputState::setCurrent(&in);
    EXPECT_EQ(snapshot(), (std::vector<float>{1, 1, 1, 1, 0.5f, 0.5f, 3, 1, 1, 1, 1, 1, 1}));
    InputState::setCurrent(nullptr);
    // Without a current state everything reads 0 except the finger id, where -1 means no touch,
    // since 0 could be taken for a real finger.
    EXPECT_EQ(snapshot(), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0}));
    EXPECT_FALSE(Input::backPressed());
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::GetButtonUp("Jump"));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

}  // namespace
}  // namespace hp
