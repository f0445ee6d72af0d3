/*
 * Adds and removes scenes through one loader that outlives scene changes, and switches environment
 * and room objects on and off. GamePlayLoader reaches that loader through the static instance,
 * which is set in Start, so a loader must have started first or the level selection is not added.
 * RoomsActivator picks its room from the stored activity, while RoomTrigger goes by the player
 * entering and leaving its volume.
 */
#include "session/SceneLoader.h"

#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Physics.h"
#include "session/PlayerPrefsManager.h"

hp::Ref<SceneLoader> SceneLoader::instance;

void SceneLoader::Start() {
    hp::DontDestroyOnLoad(gameObject());
    // A later copy must return here, before the assignment below, or it would replace the running
    // loader with one about to be destroyed.
    if (instance && instance.get() != this) {
        hp::Destroy(gameObject());
        return;
    }
    instance = this;
}

void SceneLoader::LoadScene(const std::string& scene) {
    hp::AsyncOperation op = hp::SceneManager::LoadSceneAsync(scene, hp::LoadSceneMode::Additive);
    // Poll just waits a frame at a time until the load is done; no step follows completion.
    if (op) StartSequence(Poll(op));
}

void SceneLoader::UnloadScene(const std::string& scene) {
    hp::SceneManager::UnloadSceneAsync(scene);
}

hp::Sequence SceneLoader::Poll(hp::AsyncOperation op) {
    while (!op.isDone()) co_await hp::NextFrame();
}

void GamePlayLoader::Start() {
    if (SceneLoader::instance) {
        SceneLoader::instance->LoadScene("LevelSelection");
    } else {
        hp::log::Error("GamePlayLoader: no scene loader is running");
    }
    hp::log::Info("LevelSelectionLoading");
}

void EnvActivator::Awake() {
    if (Env) Env->SetActive(true);
}

void Environment::OnEnable() {
    hp::DontDestroyOnLoad(gameObject());
}

void RoomsActivator::ActivateCurrentRoom() {
    int index = PlayerPrefsManager::ActivityPref();
    // Covers both a bad index and an unset slot: with 10 rooms, activity 10 is logged and no room
    // changes.
    if (index < 0 || index >= static_cast<int>(Rooms.size()) || !Rooms[index]) {
        hp::log::Error("RoomsActivator: no room for activity {}", index);
        return;
    }
    Rooms[index]->SetActive(true);
}

void RoomsActivator::DeActivateCurrentRoom() {}

void RoomTrigger::OnTriggerEnter(hp::Collider& other) {
    if (other.CompareTag("Player") && Room) Room->SetActive(true);
}

void RoomTrigger::OnTriggerExit(hp::Collider& other) {
    if (other.CompareTag("Player") && Room) Room->SetActive(false);
}

HP_REFLECT(SceneLoader)
    .staticField("instance", &SceneLoader::instance)
    .field("Scene", &SceneLoader::Scene)
    .field("Loading", &SceneLoader::Loading)
    .field("slider", &SceneLoader::slider)
    .op("LoadScene", &SceneLoader::LoadScene)
    .op("UnloadScene", &SceneLoader::UnloadScene);
HP_REFLECT(GamePlayLoader);
HP_REFLECT(EnvActivator).field("Env", &EnvActivator::Env);
HP_REFLECT(Environment);
HP_REFLECT(RoomsActivator)
    .field("Rooms", &RoomsActivator::Rooms)
    .op("ActivateCurrentRoom", &RoomsActivator::ActivateCurrentRoom)
    .op("DeActivateCurrentRoom", &RoomsActivator::DeActivateCurrentRoom);
HP_REFLECT(RoomTrigger).field("Room", &RoomTrigger::Room);
HP_REFLECT(LevelLoad);
