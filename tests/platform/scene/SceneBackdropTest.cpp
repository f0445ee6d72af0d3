// A scene's look copied behind another: drawn parts kept with their transforms and hierarchy, every
// behaviour, collider, camera, sound and template instance left out.

#include "platform/scene/SceneBackdrop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Visual.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

// Writes three scenes: Place holds the parts to keep and to drop, Menu shows Place as its
// backdrop, and Lost asks for a scene that is not in the build list.
class SceneBackdropTest : public test::EngineFixture {
protected:
    void SetUp() override {
        // Has to come first, since the lines below already use the engine and its data folder.
        EngineFixture::SetUp();
        dir_ = engine().dataDir() + "/scenes";
        std::filesystem::create_directories(dir_);
        // Walls has a shape and a collider, its child Desk a shape and a camera, and Logic nothing
        // but a sound. The last entry refers to a template for which no file is written here.
        write("Place", R"({"objects": [
            {"id": "walls", "name": "Walls", "position": [1, 0, 2],
             "components": [{"type": "MeshRenderer", "shape": "Box", "size": [2, 1, 1]},
                            {"type": "BoxCollider"}],
             "children": [{"id": "desk", "name": "Desk", "position": [0, 0.5, 0],
                           "components": [{"type": "MeshRenderer"}, {"type": "Camera"}]}]},
            {"id": "logic", "name": "Logic", "components": [{"type": "AudioSource"}]},
            {"id": "crowd", "template": "templates/NotThere"}
        ]})");
        write("Menu", R"({"objects": [{"id": "b", "name": "Backdrop",
            "components": [{"type": "SceneBackdrop", "sceneName": "Place"}]}]})");
        write("Lost", R"({"objects": [{"id": "b", "name": "Backdrop",
            "components": [{"type": "SceneBackdrop", "sceneName": "Nowhere"}]}]})");
        engine().scenes().setBuildList({"Menu", "Place", "Lost"}, dir_);
    }
    void write(const std::string& name, const std::string& json) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a scene is loaded from it.
        std::ofstream(dir_ + "/" + name + ".json") << json;
    }
    std::string dir_;
};

TEST_F(SceneBackdropTest, KeepsTheShapesAndNothingThatActs) {
    SceneManager::LoadScene("Menu");
    frames(1);
    auto* backdrop = FindObjectOfType<SceneBackdrop>();
    ASSERT_NE(backdrop, nullptr);
    // Logic counts although its only component is dropped: the object itself is copied, just
    // empty.
    EXPECT_EQ(backdrop->copiedObjects(), 3) << "Walls, Desk and Logic; the template instance is left out";

    // The copies hang under an object named after the backdrop and its scene, which is not among
    // the three counted.
    GameObject* walls = GameObject::Find("Backdrop:Place/Walls");
    GameObject* desk = GameObject::Find("Backdrop:Place/Walls/Desk");
    GameObject* logic = GameObject::Find("Backdrop:Place/Logic");
    ASSERT_TRUE(walls && desk && logic);
    EXPECT_EQ(&walls->scene(), SceneManager::GetActiveScene()) << "the copies go with the menu";
    ASSERT_NE(walls->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(walls->GetComponent<MeshRenderer>()->size, Vector3(2, 1, 1));
    EXPECT_NE(desk->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(walls->GetComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(desk->GetComponent<Camera>(), nullptr);
    // The menu scene has no camera of its own, so a main camera could only have come from the
    // copied desk.
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(logic->GetComponent<AudioSource>(), nullptr);
    // Walls at (1, 0, 2) plus Desk's local (0, 0.5, 0) gives (1, 0.5, 2), so the parent link was
    // kept as well.
    EXPECT_EQ(desk->transform().position(), Vector3(1, 0.5f, 2));
    EXPECT_EQ(SceneManager::GetSceneByName("Place"), nullptr) << "the scene itself is not loaded";
}

TEST_F(SceneBackdropTest, AnUnknownSceneIsLoggedAndCopiesNothing) {
    SceneManager::LoadScene("Lost");
    frames(1);
    auto* backdrop = FindObjectOfType<SceneBackdrop>();
    ASSERT_NE(backdrop, nullptr);
    // The component itself stays in the scene; an unknown name only leaves it with nothing copied.
    EXPECT_EQ(backdrop->copiedObjects(), 0);
    EXPECT_TRUE(logged("SceneBackdrop: \"Nowhere\" is not a scene of the build")) << logText();
}

}  // namespace
}  // namespace hp
