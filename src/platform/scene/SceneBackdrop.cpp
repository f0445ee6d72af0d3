/*
 * Copies the look of one scene into another on Awake: the name is checked against the build list,
 * loadSceneVisuals reads the file into the scene of a new root object, and the loaded roots are
 * then hung under it.
 */
#include "platform/scene/SceneBackdrop.h"

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"

namespace hp {

namespace {
// Counts t itself too: a root with two childless children gives 3.
int countBelow(Transform& t) {
    int n = 1;
    for (size_t i = 0; i < t.childCount(); ++i) n += countBelow(*t.GetChild(i));
    return n;
}
}  // namespace

void SceneBackdrop::Awake() {
    Engine& e = Engine::current();
    if (e.scenes().buildIndexOf(sceneName) < 0) {
        log::Error("SceneBackdrop: \"{}\" is not a scene of the build", sceneName);
        return;
    }
    GameObject& root = GameObject::Create("Backdrop:" + sceneName, &gameObject().scene());
    LoadResult r = loadSceneVisuals(e, e.scenes().fileOf(sceneName), root.scene().handle());
    if (!r.ok) {
        for (const std::string& why : r.errors) log::Error("SceneBackdrop: {}", why);
        return;
    }
    for (GameObject* o : r.roots) {
        o->transform().SetParent(&root.transform(), true);
        copied_ += countBelow(o->transform());
    }
}

HP_REFLECT(SceneBackdrop)
    .field("sceneName", &SceneBackdrop::sceneName)
    .property("copiedObjects", [](SceneBackdrop& b) { return b.copiedObjects(); });

}  // namespace hp
