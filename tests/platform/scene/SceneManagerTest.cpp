// Scenes at run time: when loads and unloads apply, their order, the active scene, survivors, refusals.

#include "platform/scene/SceneManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/time/Time.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// The hooks have no access to the fixture, so their notes go to this shared list. It is created on
// first use and lives as long as the process, which is why the fixture clears it around each test.
std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}
// Adds the frame number to the entry, as in "A-Root Start@1", so one comparison checks both order
// and timing. Loads made before the first frame are marked @0.
void note(const std::string& s) {
    journal().push_back(s + "@" + std::to_string(Time::frameCount()));
}

// Number of live objects with this name (active or not).
int liveNamed(const std::string& name) {
    int n = 0;
    // Skips null slots and template assets; each match adds 1 through the bool.
    for (GameObject* o : Engine::current().objects()) n += o && !o->isAsset() && o->name() == name;
    return n;
}

// First one wins; the old one goes in its OnDestroy.
class SceneMgrSingleton : public Behaviour {
public:
    // A plain static pointer that no engine teardown resets. OnDestroy and the fixture have to
    // clear it, or it would point at a destroyed component.
    static SceneMgrSingleton* instance;
    void Awake() override {
        // Written before the claim below, so it names the scene of the earlier holder, or "none".
        // That text shows whether the old singleton was gone when the new one awoke.
        note(name() + " singleton awakes, previous " +
             (instance ? instance->gameObject().scene().name() : "none"));
        if (!instance) instance = this;
    }
    void OnDestroy() override {
        // Only the current holder clears the pointer. A later one that lost the claim is destroyed
        // without taking the winner's registration with it.
        if (instance == this) instance = nullptr;
        note(name() + " singleton destroyed");
    }
};
SceneMgrSingleton* SceneMgrSingleton::instance = nullptr;

// Notes its Awake, OnEnable and Start in the journal. In the scenes used here it sits on named
// objects, so the entries show the order of hooks across parent and child.
class SceneMgrProbe : public Behaviour {
public:
    static int twinsAtAwake;  // most other live objects of the same name seen by an Awake
    void Awake() override {
        note(name() + " Awake in " + gameObject().scene().name());
        // One is subtracted because the probe's own object is in the list: with an old and a new
        // A-Root alive the count is 2 and the result 1. The maximum is kept, so a later Awake that
        // finds no twin does not hide an earlier one.
        twinsAtAwake = std::max(twinsAtAwake, liveNamed(name()) - 1);
    }
    // Also how many probes it finds below itself: children are active before any hook of the load runs.
    void OnEnable() override {
        // GetComponentsInChildren counts the object's own probe as well, so A-Root sees 2 with its
        // child and A-Child sees 1.
        note(name() + " OnEnable sees " +
             std::to_string(gameObject().GetComponentsInChildren<SceneMgrProbe>().size()));
    }
    void Start() override { note(name() + " Start"); }
};

int SceneMgrProbe::twinsAtAwake = 0;

// Registered without fields, just so that scene files can name these types. Any extra key on them
// is an unknown field, which the broken scene relies on.
HP_REFLECT(SceneMgrSingleton);
HP_REFLECT(SceneMgrProbe);

// Runs a callback in its Update and LateUpdate.
class SceneMgrDriver : public Behaviour {
public:
    std::function<void()> update, late;
    void Update() override {
        // Calls a copy, so the running function stays valid if it assigns a new callback or its
        // driver is destroyed meanwhile. An empty callback is skipped.
        if (auto fn = update) fn();
    }
    void LateUpdate() override {
        if (auto fn = late) fn();
    }
};

class SceneManagerTest : public test::EngineFixture {
protected:
    std::string rootFolder() override { return HP_TEST_DATA; }
    void SetUp() override {
        // Cleared before the engine starts, so notes and a singleton from an earlier test cannot
        // leak into this one.
        journal().clear();
        SceneMgrSingleton::instance = nullptr;
        EngineFixture::SetUp();
    }
    void TearDown() override {
        // The engine goes first, so whatever the hooks note during teardown is cleared as well.
        EngineFixture::TearDown();
        journal().clear();
        SceneMgrSingleton::instance = nullptr;
    }
    // Names in the manager's own order, which the tests compare directly. The same scene loaded
    // twice appears twice.
    std::vector<std::string> loadedNames() {
        std::vector<std::string> out;
        for (int i = 0; i < SceneManager::sceneCount(); ++i)
            out.push_back(SceneManager::GetSceneAt(i)->name());
        return out;
    }
};

TEST_F(SceneManagerTest, ASynchronousLoadBetweenFramesIsImmediateAndStartsInTheNextFrame) {
    SceneManager::LoadScene("SceneMgrA");
    ASSERT_NE(GameObject::Find("A-Root"), nullptr);
    EXPECT_NE(GameObject::Find("A-Root/A-Child"), nullptr);
    // Awake then OnEnable per component, in the file's order, all before the call returns.
    EXPECT_THAT(journal(), ElementsAre("A-Root singleton awakes, previous none@0",
                                       "A-Root Awake in SceneMgrA@0", "A-Root OnEnable sees 2@0",
                                       "A-Child Awake in SceneMgrA@0", "A-Child OnEnable sees 1@0"));
    Scene* a = SceneManager::GetActiveScene();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "SceneMgrA");
    EXPECT_EQ(a->buildIndex(), 1);
    EXPECT_THAT(a->path(), ::testing::EndsWith("content/scenes/SceneMgrA.json"));
    EXPECT_TRUE(a->isLoaded());
    // Only A-Root counts; A-Child hangs below it and is not a root.
    EXPECT_EQ(a->rootCount(), 1u);
    EXPECT_EQ(SceneManager::GetSceneByName("SceneMgrA"), a);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 4);

    // Emptied so that the next comparison holds only what the frame itself adds.
    journal().clear();
    frames(1);
    EXPECT_THAT(journal(), ElementsAre("A-Root Start@1", "A-Child Start@1"));
}

TEST_F(SceneManagerTest, ASynchronousLoadDuringAFrameAppliesAtTheEndOfThatFrame) {
    // Creating an object while no scene is loaded leaves a scene called "Untitled" active, which
    // the last check of this test refers to.
    auto& driver = GameObject::Create("Driver").AddComponent<SceneMgrDriver>();
    // Starts as true, so the test also fails if the callback never runs.
    bool seenInFrame = true;
    driver.update = [&] {
        // Update runs in each frame, so the request is tied to frame 2 and made just once.
        if (Time::frameCount() != 2) return;
        SceneManager::LoadScene("SceneMgrB", LoadSceneMode::Additive);
        seenInFrame = GameObject::Find("B-Root") != nullptr;
    };
    driver.late = [&] {
        // Looks again later in the same frame. The "or" keeps a sighting from Update from being
        // overwritten by a miss here.
        if (Time::frameCount() == 2) seenInFrame = seenInFrame || GameObject::Find("B-Root") != nullptr;
    };
    frames(2);
    EXPECT_FALSE(seenInFrame);
    EXPECT_NE(GameObject::Find("B-Root"), nullptr);
    // Still marked @2: the load is applied after LateUpdate but before the frame count moves on.
    // Start follows in frame 3.
    EXPECT_THAT(journal(), Contains("B-Root Awake in SceneMgrB@2"));
    frames(1);
    EXPECT_THAT(journal(), Contains("B-Root Start@3"));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Untitled")
        << "an additive load keeps the active scene";
}

TEST_F(SceneManagerTest, AnAsynchronousLoadCompletesOnALaterFrameAndReportsProgress) {
    AsyncOperation op = SceneManager::LoadSceneAsync("SceneMgrA");
    ASSERT_TRUE(op);
    int completed = 0;
    op.onCompleted([&] { ++completed; });
    EXPECT_FALSE(op.isDone());
    EXPECT_EQ(op.progress(), 0.0f);
    std::vector<float> progress;
    std::vector<bool> present;
    // Samples once after each frame. The first shows partial progress and no objects, the second
    // shows progress 1 with the objects present, so the load takes two frames.
    for (int i = 0; i < 3; ++i) {
        frames(1);
        progress.push_back(op.progress());
        present.push_back(GameObject::Find("A-Root") != nullptr);
    }
    EXPECT_GT(progress[0], 0.0f);
    EXPECT_LT(progress[0], 1.0f);
    EXPECT_EQ(progress[1], 1.0f);
    EXPECT_EQ(present, (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(op.isDone());
    EXPECT_EQ(completed, 1);
    EXPECT_THAT(journal(), Contains("A-Root Awake in SceneMgrA@2"));
    EXPECT_THAT(journal(), Contains("A-Root Start@3"));
    op.onCompleted([&] { ++completed; });
    EXPECT_EQ(completed, 2) << "a callback added after completion runs at once";

    // Requests complete in the order made, each on a later frame than the request.
    auto& driver = GameObject::Create("Driver").AddComponent<SceneMgrDriver>();
    AsyncOperation first, second;
    driver.update = [&] {
        // An empty operation converts to false, so the two requests are made only in the first
        // Update.
        if (first) return;
        first = SceneManager::LoadSceneAsync("SceneMgrB", LoadSceneMode::Additive);
        second = SceneManager::LoadSceneAsync("SceneMgrA", LoadSceneMode::Additive);
    };
    frames(1);
    EXPECT_FALSE(first.isDone()) << "not in the frame of its request";
    int firstDone = 0, secondDone = 0;
    // The frame of the request has already run and is not counted here, so firstDone 2 means the
    // second frame after it.
    for (int i = 1; i <= 6; ++i) {
        frames(1);
        if (!firstDone && first.isDone()) firstDone = i;
        if (!secondDone && second.isDone()) secondDone = i;
    }
    EXPECT_EQ(firstDone, 2);
    EXPECT_GT(secondDone, firstDone);
    // SceneMgrA is listed twice because an additive load does not look for a copy that is already
    // loaded.
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{"SceneMgrA", "SceneMgrB", "SceneMgrA"}));
}

// The gameplay swap: unload a scene and add it again; the old objects and their singleton must be gone
// before the new ones awake.
TEST_F(SceneManagerTest, AnUnloadRequestedBeforeALoadCompletesFirst) {
    SceneManager::LoadScene("SceneMgrA");
    SceneManager::LoadScene("SceneMgrB", LoadSceneMode::Additive);
    ASSERT_NE(SceneMgrSingleton::instance, nullptr);
    EXPECT_EQ(SceneMgrSingleton::instance->name(), "A-Root") << "the first one wins";
    // Lets the Start calls of both scenes happen now, so the journal cleared next holds only the
    // swap.
    frames(1);
    journal().clear();
    // A static that the fixture does not reset, so an earlier test could have left a value here.
    SceneMgrProbe::twinsAtAwake = 0;

    // The order of these two requests is what counts. If the load were applied first, the new
    // A-Root would find the old one alive and lose the singleton to it.
    AsyncOperation unload = SceneManager::UnloadSceneAsync("SceneMgrA");
    AsyncOperation load = SceneManager::LoadSceneAsync("SceneMgrA", LoadSceneMode::Additive);
    ASSERT_TRUE(unload && load);
    // This is frame 2. The unload finishes in it, while the load is still pending.
    frames(1);
    EXPECT_TRUE(unload.isDone());
    EXPECT_FALSE(load.isDone());
    EXPECT_EQ(liveNamed("A-Root"), 0);
    EXPECT_EQ(SceneMgrSingleton::instance, nullptr);
    // SceneMgrA was the active scene, so the remaining loaded scene takes over.
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "SceneMgrB");
    // Frames 3 to 5: the new objects awake in frame 4 and start in frame 5, as the journal below
    // shows.
    frames(3);
    ASSERT_TRUE(load.isDone());
    EXPECT_EQ(SceneMgrProbe::twinsAtAwake, 0) << "no old object was alive when a new one awoke";
    EXPECT_EQ(liveNamed("A-Root"), 1);
    EXPECT_THAT(
        journal(),
        ElementsAre("A-Root singleton destroyed@2", "A-Root singleton awakes, previous none@4",
                    "A-Root Awake in SceneMgrA@4", "A-Root OnEnable sees 2@4", "A-Child Awake in SceneMgrA@4",
                    "A-Child OnEnable sees 1@4", "A-Root Start@5", "A-Child Start@5"));
    EXPECT_EQ(SceneMgrSingleton::instance, GameObject::Find("A-Root")->GetComponent<SceneMgrSingleton>());
    // The reloaded scene goes to the end of the list instead of back to its old place.
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{"SceneMgrB", "SceneMgrA"}));
}

TEST_F(SceneManagerTest, ALoadAsTheOnlySceneDestroysEveryLoadedSceneButTheSurvivors) {
    SceneManager::LoadScene("SceneMgrA");
    SceneManager::LoadScene("SceneMgrB", LoadSceneMode::Additive);
    // Created in the active scene, SceneMgrA, so it has to go with that scene even though it came
    // from no file.
    GameObject& runtime = GameObject::Create("Runtime");
    // A Ref turns false once its object is destroyed, so these can be tested after the load, where
    // a raw pointer could not.
    Ref<GameObject> runtimeRef(runtime), oldB(GameObject::Find("B-Root"));
    GameObject& keeper = GameObject::Create("Keeper");
    DontDestroyOnLoad(keeper);
    DontDestroyOnLoad(*GameObject::Find("A-Root/A-Child"));  // keeps its whole root
    Ref<GameObject> oldA(GameObject::Find("A-Root"));
    EXPECT_EQ(keeper.scene().name(), "DontDestroyOnLoad");
    EXPECT_EQ(oldA->scene().name(), "DontDestroyOnLoad");
    // SceneMgrA stays listed although its only root from the file has just moved to the survivors.
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{"SceneMgrA", "SceneMgrB"}))
        << "survivors are not listed";
    frames(1);
    journal().clear();

    SceneManager::LoadScene("SceneMgrB");
    EXPECT_FALSE(runtimeRef);
    EXPECT_FALSE(oldB);
    EXPECT_TRUE(oldA);
    EXPECT_EQ(GameObject::Find("Keeper"), &keeper);
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{"SceneMgrB"}));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "SceneMgrB");
    EXPECT_EQ(liveNamed("B-Root"), 1);
    // The exact list also shows that nothing of the surviving A-Root runs again. The new singleton
    // reports DontDestroyOnLoad as the previous scene because A-Root still holds the claim.
    EXPECT_THAT(journal(), ElementsAre("B-Root singleton destroyed@1",
                                       "B-Root singleton awakes, previous DontDestroyOnLoad@1",
                                       "B-Root Awake in SceneMgrB@1", "B-Root OnEnable sees 1@1"));
    EXPECT_EQ(SceneMgrSingleton::instance, oldA->GetComponent<SceneMgrSingleton>()) << "the surviving one";
    // The two roots are Keeper and A-Root; A-Child came along below its parent.
    EXPECT_EQ(engine().scenes().survivors().rootCount(), 2u);
}

TEST_F(SceneManagerTest, TheActiveSceneFollowsLoadsAndUnloads) {
    EXPECT_EQ(SceneManager::GetActiveScene(), nullptr);
    SceneManager::LoadScene("SceneMgrA", LoadSceneMode::Additive);
    Scene* a = SceneManager::GetActiveScene();
    ASSERT_NE(a, nullptr) << "the first loaded scene becomes active";
    SceneManager::LoadScene("SceneMgrB", LoadSceneMode::Additive);
    Scene* b = SceneManager::GetSceneByName("SceneMgrB");
    EXPECT_EQ(SceneManager::GetActiveScene(), a);

    EXPECT_TRUE(SceneManager::SetActiveScene(*b));
    EXPECT_EQ(&GameObject::Create("New").scene(), b) << "new objects go to the active scene";
    // The scene that holds the survivors cannot become active, and the refused call leaves the
    // active scene as it was.
    EXPECT_FALSE(SceneManager::SetActiveScene(engine().scenes().survivors()));
    EXPECT_EQ(SceneManager::GetActiveScene(), b);

    GameObject& mover = GameObject::Create("Mover");
    // Mover starts in SceneMgrB, the active scene, and leaves it before the unload. That is why it
    // is still found afterwards while New is gone.
    SceneManager::MoveGameObjectToScene(mover, *a);
    EXPECT_EQ(&mover.scene(), a);

    SceneManager::UnloadSceneAsync("SceneMgrB");
    frames(2);
    // b was taken before the unload and now has to report false. SetActiveScene refuses it for the
    // same reason.
    EXPECT_FALSE(b->isLoaded());
    EXPECT_EQ(SceneManager::GetActiveScene(), a) << "unloading the active scene activates a loaded one";
    EXPECT_FALSE(SceneManager::SetActiveScene(*b));
    EXPECT_EQ(GameObject::Find("New"), nullptr);
    EXPECT_EQ(GameObject::Find("Mover"), &mover);

    SceneManager::UnloadSceneAsync("SceneMgrA");
    frames(2);
    // With the last scene gone there is nothing to fall back on, so the active scene is null
    // again, as at the start of the test.
    EXPECT_EQ(SceneManager::GetActiveScene(), nullptr);
    EXPECT_EQ(SceneManager::sceneCount(), 0);
}

TEST_F(SceneManagerTest, ScenesOutsideTheBuildListAreRefusedWithALogLine) {
    auto& driver = GameObject::Create("Driver").AddComponent<SceneMgrDriver>();
    // Makes its request from inside a frame, which checks that the refusal also holds for loads
    // that would be applied at the end of one.
    driver.update = [] { SceneManager::LoadScene("Elsewhere", LoadSceneMode::Additive); };
    SceneManager::LoadScene("Nowhere");
    EXPECT_TRUE(logged("Scene 'Nowhere' couldn't be loaded because it is not in the build list"));
    AsyncOperation op = SceneManager::LoadSceneAsync("Nowhere");
    // A refused request returns an empty operation. It never completes, so isDone stays false and
    // the callback added below is not called, even after three frames.
    EXPECT_FALSE(op);
    EXPECT_FALSE(op.isDone());
    EXPECT_EQ(op.progress(), 0.0f);
    bool called = false;
    op.onCompleted([&] { called = true; });
    EXPECT_FALSE(SceneManager::UnloadSceneAsync("SceneMgrA")) << "not loaded";
    EXPECT_TRUE(logged("Scene 'SceneMgrA' cannot be unloaded: it is not loaded"));
    // The build list of the test data has 4 entries, so valid indices run from 0 to 3.
    SceneManager::LoadScene(17);
    EXPECT_TRUE(logged("Scene with build index 17 couldn't be loaded"));
    EXPECT_FALSE(SceneManager::LoadSceneAsync(-1));

    frames(3);
    EXPECT_TRUE(logged("Scene 'Elsewhere' couldn't be loaded because it is not in the build list"));
    EXPECT_FALSE(called);
    // Untitled and its Driver are still there: a refused load as the only scene must not clear
    // what is already loaded.
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{"Untitled"}));
    EXPECT_EQ(GameObject::Find("Driver"), &driver.gameObject());
}

TEST_F(SceneManagerTest, ABrokenSceneLogsItsErrorsAndLoadsNothing) {
    SceneManager::LoadScene("SceneMgrA");
    AsyncOperation op = SceneManager::LoadSceneAsync("SceneMgrBroken", LoadSceneMode::Additive);
    frames(3);
    // Done means that the request has been dealt with, not that it worked. The failure shows only
    // in the log and in the missing scene.
    EXPECT_TRUE(op.isDone());
    EXPECT_TRUE(
        logged("SceneMgrBroken.json: object 'Bad' (bad): component SceneMgrProbe: unknown field 'missing'"));
    EXPECT_TRUE(logged("Scene 'SceneMgrBroken' failed to load"));
    EXPECT_EQ(GameObject::Find("Fine"), nullptr);
    // Fine belongs to the same file as the bad object. None of its hooks may run, not even one
    // that is undone later.
    EXPECT_THAT(journal(), Not(Contains(::testing::HasSubstr("Fine"))));
    EXPECT_EQ(SceneManager::GetSceneByName("SceneMgrBroken"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "SceneMgrA");
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{"SceneMgrA"}));

    // The old scenes are destroyed even though the new one fails, so no scene is active
    // afterwards. The frame that follows checks that the engine runs in that state.
    SceneManager::LoadScene("SceneMgrBroken");  // as the only scene: the old ones still go
    EXPECT_EQ(GameObject::Find("A-Root"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene(), nullptr);
    frames(1);
}

TEST_F(SceneManagerTest, HostileBuildListsAreRefusedAndKeepTheListThatWasThere) {
    const std::vector<std::string> before = engine().scenes().buildList();
    // With an empty list, the later comparisons could not tell a kept list from a cleared one.
    ASSERT_FALSE(before.empty());
    const std::string dir = engine().dataDir() + "/hostile-content";
    std::filesystem::create_directories(dir);
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"not JSON", "{\"scenes\": [", "is not valid JSON"},
        {"nested 100,000 deep", "{\"scenes\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
         "nested deeper than 512 levels"},
        {"an array", "[\"Demo\"]", "is not a JSON object"},
        {"a number", "5", "is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Truncates, so nothing of the previous case's text remains behind a shorter one.
        std::ofstream(dir + "/build.json", std::ios::trunc) << c.text;
        EXPECT_FALSE(engine().scenes().loadBuildList(dir));
        EXPECT_TRUE(logged(c.message));
        // A failed load must leave the old list whole, not emptied or partly replaced.
        EXPECT_EQ(engine().scenes().buildList(), before);
    }
    // Entries of the wrong type are skipped; the rest is the list.
    std::ofstream(dir + "/build.json", std::ios::trunc)
        << R"({"scenes": ["A", 5, null, ["B"], "C"], "layers": {"x": "Bad", "99": "Far", "8": 3}})";
    EXPECT_TRUE(engine().scenes().loadBuildList(dir));
    // 5 and null are dropped, and so is ["B"]: an array inside the list is skipped, not flattened.
    EXPECT_EQ(engine().scenes().buildList(), (std::vector<std::string>{"A", "C"}));
    // A bad layer key is logged but does not make the whole load fail, which returned true above.
    EXPECT_TRUE(logged("bad layer index 'x'"));
}

}  // namespace
}  // namespace hp
