// The timeline player on a scene read from JSON: activations, transform and camera keys, signals,
// skipping to the end, wrap modes and asset errors.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "platform/timeline/PlayableDirector.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

// Plays timelines on a scene loaded from JSON and checks what they leave on its objects: active
// states, positions, angles, a lens value and notes. SetUp loads the scene and files its root
// objects by name, and the tests look up the director and its targets there. A test moves the
// timeline by running frames, or by setting the time and calling Evaluate. Signals reach the probe
// through reflection and pile up in its list in order of arrival, so the list has to be cleared
// between runs.
class TimelineTestProbe : public Behaviour {
public:
    std::vector<std::string> notes;
    void Note(const std::string& s) { notes.push_back(s); }
};
// No test calls Note itself; this registration is what lets a signal reach it by name.
HP_REFLECT(TimelineTestProbe).op("Note", &TimelineTestProbe::Note);

// Stands in for a camera: a component with a writable field of view.
class TimelineTestLens : public Component {
public:
    float fieldOfView = 0.0f;
};
HP_REFLECT(TimelineTestLens).field("fieldOfView", &TimelineTestLens::fieldOfView);

using Notes = std::vector<std::string>;

class PlayableDirectorTest : public test::EngineFixture {
protected:
    // HP_TEST_DATA has to be a string literal, since it is joined to the path by literal
    // concatenation.
    std::string rootFolder() override { return HP_TEST_DATA "/timeline"; }
    void SetUp() override {
        EngineFixture::SetUp();
        Scene& scene = engine().scenes().createScene("Cutscene");
        LoadResult r =
            loadSceneFile(engine(), HP_TEST_DATA "/timeline/content/scenes/Cutscene.json", scene.handle());
        // A fatal failure in SetUp keeps the test body from running, so no test looks up objects
        // in an empty map. The check on errors avoids indexing an empty list.
        ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
        // Only root objects are filed, and of two roots with the same name the later one wins.
        for (GameObject* o : r.roots) objects_[o->name()] = o;
    }
    // An unknown name throws from at(), where operator[] would add a null pointer and dereference
    // it.
    GameObject& object(const std::string& name) { return *objects_.at(name); }
    PlayableDirector& director() { return *object("Director").GetComponent<PlayableDirector>(); }
    Notes& notes() { return object("Probe").GetComponent<TimelineTestProbe>()->notes; }

private:
    // Borrowed pointers: the scene's objects are not owned here.
    std::map<std::string, GameObject*> objects_;
};

TEST_F(PlayableDirectorTest, SkippingToTheLastTenthStillPlaysTheEnd) {
    PlayableDirector& d = director();
    EXPECT_DOUBLE_EQ(d.duration(), 12.0);
    d.Play();
    EXPECT_EQ(d.state(), PlayState::Playing);
    frames(1);
    EXPECT_TRUE(object("Door").activeSelf());
    EXPECT_TRUE(object("Lamp").activeSelf());
    EXPECT_FALSE(object("Prop").activeSelf()) << "its clip starts at 2 s";
    EXPECT_EQ(notes(), Notes{"Begin"}) << "an unbound signal track signals the director's own object";

    // Setting the time only moves the clock; the next frame brings the objects to their state at
    // that time.
    d.setTime(d.duration() - 0.1);
    EXPECT_DOUBLE_EQ(d.time(), 11.9);
    frames(1);
    EXPECT_TRUE(object("Door").activeSelf());
    EXPECT_TRUE(object("Prop").activeSelf());
    EXPECT_FALSE(object("Lamp").activeSelf());
    EXPECT_EQ(notes(), Notes{"Begin"}) << "signals jumped over are not sent";

    // About 0.083 s are left after the last frame, so this runs past 12 s: the End signal is sent
    // first, then the stop is noted.
    advance(0.2);
    EXPECT_EQ(notes(), (Notes{"Begin", "End", "stopped"}));
    EXPECT_FALSE(object("Door").activeSelf()) << "its clip ends at the end";
    EXPECT_FALSE(object("Prop").activeSelf()) << "LeaveAsIs keeps the state at the end";
    EXPECT_TRUE(object("Lamp").activeSelf()) << "Revert restores the state from before Play";
    // The last key's position stays in place after the stop, even though the jump passed over the
    // keys.
    EXPECT_NEAR(Distance(object("Teacher").transform().position(), Vector3(2, 0, 4)), 0.0f, 1e-5f);
    EXPECT_EQ(d.state(), PlayState::Paused);
    EXPECT_DOUBLE_EQ(d.time(), 0.0);
}

TEST_F(PlayableDirectorTest, TransformAndCameraKeysInterpolate) {
    PlayableDirector& d = director();
    Transform& teacher = object("Teacher").transform();
    GameObject& cam = object("CutsceneCamera");
    d.Play();
    // Paused, so the time stays where setTime puts it and Evaluate alone applies the values.
    d.Pause();
    d.setTime(1.0);
    d.Evaluate();
    EXPECT_NEAR(Distance(teacher.position(), Vector3(1, 0, 2)), 0.0f, 1e-5f);
    // Halfway to the 90 degrees held at 3 s, as the position is halfway to (2, 0, 4).
    EXPECT_NEAR(teacher.eulerAngles().y, 45.0f, 1e-3f);
    EXPECT_NEAR(Distance(cam.transform().localPosition(), Vector3(0, 2, -5)), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(cam.GetComponent<TimelineTestLens>()->fieldOfView, 55.0f);

    d.setTime(3.0);
    d.Evaluate();
    EXPECT_NEAR(Distance(teacher.position(), Vector3(2, 0, 4)), 0.0f, 1e-5f) << "holds the last key";
    EXPECT_NEAR(teacher.eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(cam.GetComponent<TimelineTestLens>()->fieldOfView, 45.0f);

    frames(10);
    EXPECT_DOUBLE_EQ(d.time(), 3.0) << "paused";
    // Resume goes on from 3 s instead of starting over.
    d.Resume();
    frames(1);
    EXPECT_NEAR(d.time(), 3.0 + 1.0 / 60.0, 1e-9);
}

TEST_F(PlayableDirectorTest, WrapModeDecidesWhatHappensAtTheEnd) {
    struct Case {
        DirectorWrapMode mode;
        PlayState state;
        double time;
        bool doorActive;
        Notes notes;
    } cases[] = {
        {DirectorWrapMode::None, PlayState::Paused, 0.0, false, {"Late", "stopped"}},
        {DirectorWrapMode::Hold, PlayState::Playing, 2.5, false, {"Late"}},
        {DirectorWrapMode::Loop, PlayState::Playing, 0.7, true, {"Late"}},
    };
    PlayableDirector& d = director();
    for (const Case& c : cases) {
        // The enum is turned into a number so that a failure message can print it.
        const int mode = static_cast<int>(c.mode);
        d.extrapolationMode = c.mode;
        d.Play("Cutscenes/Short");
        EXPECT_DOUBLE_EQ(d.duration(), 2.5) << "the latest clip end or signal";
        EXPECT_EQ(d.playableAsset, "Cutscenes/Short");
        // 3.2 s passes the 2.5 s end by 0.7 s. None has stopped and rewound, Hold stays at 2.5,
        // and Loop is 0.7 s into its second pass, with "Late" not yet sent again.
        advance(3.2);
        EXPECT_EQ(d.state(), c.state) << mode;
        // The tolerance is a little more than one 1/60 s frame.
        EXPECT_NEAR(d.time(), c.time, 0.02) << mode;
        EXPECT_EQ(object("Door").activeSelf(), c.doorActive) << mode;
        EXPECT_EQ(notes(), c.notes) << mode;
        // Hold and Loop are still playing here. Stop comes before the clear so that a note sent by
        // stopping cannot leak into the next case.
        d.Stop();
        notes().clear();
    }
}

TEST_F(PlayableDirectorTest, BadAssetsAndMissingBindingsAreReported) {
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"Cutscenes/NotJson", "not valid JSON"},
        {"Cutscenes/BadType", "unknown type 'audio'"},
        {"Cutscenes/BadClip", "a clip needs \"start\" < \"end\""},
        {"Cutscenes/TwinTracks", "duplicate track 'A'"},
        {"Cutscenes/WrongTypeType", "a value has the wrong type"},
        {"Cutscenes/Deep", "not valid JSON: nested deeper than 512 levels"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(TimelineAsset::Load(c.path)) << c.path;
        EXPECT_TRUE(logged(std::string("timeline '") + c.path + "'")) << c.path;
        EXPECT_TRUE(logged(c.message)) << c.message;
    }

    PlayableDirector& d = director();
    d.playableAsset = "Cutscenes/Nope";
    // Without an argument Play takes the asset named in playableAsset; when that fails to load,
    // the director does not start.
    d.Play();
    EXPECT_EQ(d.state(), PlayState::Paused);
    EXPECT_TRUE(logged("timeline 'Cutscenes/Nope' is missing or invalid"));

    // Clears the binding of this one track; Lamp's stays.
    d.SetGenericBinding("Door", nullptr);
    EXPECT_EQ(d.GetGenericBinding("Lamp"), &object("Lamp"));
    d.Play("Cutscenes/Skip");
    frames(1);
    // The unbound track is reported and passed over, while the Lamp track of the same timeline
    // still plays.
    EXPECT_TRUE(logged("track 'Door' has no bound object"));
    EXPECT_FALSE(object("Door").activeSelf());
    EXPECT_TRUE(object("Lamp").activeSelf());
}

}  // namespace
}  // namespace hp
