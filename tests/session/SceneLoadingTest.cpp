// The persistent scene loader, the environment's level-selection load and the room switches.

#include <gtest/gtest.h>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/SceneManager.h"
#include "session/SceneLoader.h"

namespace {

// Runs real scene loads on the small test scenes and looks at what is loaded, and which objects
// remain, some frames later. Boot comes first where a test needs the persistent SceneLoader,
// because later loads and unloads go through SceneLoader::instance. Loads and unloads may need
// several frames to finish, so the tests run frames before they check the result.
class SceneLoading : public ::testing::Test {
protected:
    hp::Engine engine{hp::EngineOptions{.root = HP_TEST_DATA "/session", .seed = 1}};
    hp::SceneSystem& scenes() { return engine.scenes(); }
    bool loaded(const char* n) { return scenes().byName(n) != nullptr; }
};

TEST_F(SceneLoading, OnlyTheFirstLoaderSurvives) {
    scenes().load("Boot", hp::LoadSceneMode::Single);
    engine.frames(2);
    // Added beside Boot rather than replacing it, so a loader in this scene meets the first one
    // while both scenes are loaded.
    scenes().load("Second", hp::LoadSceneMode::Additive);
    engine.frames(2);
    auto loaders = hp::FindObjectsOfType<SceneLoader>();
    ASSERT_EQ(loaders.size(), 1u);
    EXPECT_EQ(loaders[0]->name(), "SceneLoader");
    EXPECT_EQ(SceneLoader::instance.get(), loaders[0]);
    EXPECT_EQ(loaders[0]->gameObject().scene().name(), "DontDestroyOnLoad");
}

TEST_F(SceneLoading, EnvironmentAddsLevelSelectionAndTheGameplaySwapKeepsIt) {
    scenes().load("Boot", hp::LoadSceneMode::Single);
    engine.frames(1);
    scenes().load("School", hp::LoadSceneMode::Single);
    engine.frames(6);
    EXPECT_TRUE(loaded("LevelSelection"));
    EXPECT_TRUE(engine.capturedLog().contains("LevelSelectionLoading"));
    // Picking an activity: unload the level selection, add the gameplay scene.
    SceneLoader::instance->UnloadScene("LevelSelection");
    SceneLoader::instance->LoadScene("GamePlay");
    // Checked after every step, not just at the end, so that a swap which drops the environment
    // for a single frame also fails.
    for (int i = 0; i < 6; ++i) {
        engine.step();
        EXPECT_TRUE(loaded("School")) << "the environment stays loaded throughout";
    }
    EXPECT_FALSE(loaded("LevelSelection"));
    EXPECT_TRUE(loaded("GamePlay"));
}

TEST_F(SceneLoading, AnEnvironmentObjectOutlivesALoadThatReplacesAllScenes) {
    scenes().load("Boot", hp::LoadSceneMode::Single);
    engine.frames(1);
    scenes().load("School", hp::LoadSceneMode::Single);
    engine.frames(2);
    scenes().load("ModSelection", hp::LoadSceneMode::Single);
    engine.frames(2);
    EXPECT_FALSE(loaded("School"));
    ASSERT_NE(hp::GameObject::Find("SchoolEnvironment"), nullptr);
    scenes().load("School", hp::LoadSceneMode::Single);
    engine.frames(1);
    // GameObject::Find returns one object, so duplicates have to be counted over the engine's
    // whole object list, which can hold null entries.
    int copies = 0;
    for (auto* o : engine.objects())
        if (o && o->name() == "SchoolEnvironment") ++copies;
    EXPECT_EQ(copies, 2) << "loading the scene again creates a second copy beside the survivor";
}

TEST_F(SceneLoading, RoomsActivatorShowsTheStoredActivitysRoom) {
    scenes().load("School", hp::LoadSceneMode::Single);
    hp::PlayerPrefs::SetInt("Activity", 1);
    auto* rooms = hp::FindObjectOfType<RoomsActivator>();
    ASSERT_NE(rooms, nullptr);
    rooms->ActivateCurrentRoom();
    EXPECT_FALSE(rooms->Rooms[0]->activeSelf());
    EXPECT_TRUE(rooms->Rooms[1]->activeSelf());
    // The index is read from the stored key at each call, so changing the key and calling again is
    // enough. An index without a room is reported in the log.
    hp::PlayerPrefs::SetInt("Activity", 5);
    rooms->ActivateCurrentRoom();
    EXPECT_TRUE(engine.capturedLog().contains("no room for activity 5"));
}

}  // namespace
