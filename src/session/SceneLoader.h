#pragma once
// Scene loading and level setup: the persistent scene loader, the environment's loader of the level
// selection, and the small components that keep environments alive and show the rooms that matter.

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"
#include "platform/scene/SceneManager.h"

namespace hp {
class GameObject;
class Collider;
}  // namespace hp

/// Survives scene changes; adds and removes scenes asynchronously. The first loader to start stays,
/// later copies destroy themselves.
class SceneLoader : public hp::Behaviour {
public:
    static hp::Ref<SceneLoader> instance;

    hp::Ref<hp::GameObject> Scene;  ///< loading display references (not driven by the loader)
    hp::Ref<hp::GameObject> Loading;
    hp::Ref<hp::Component> slider;

    /// Starts loading `scene` added on top of the loaded ones; returns at once.
    void LoadScene(const std::string& scene);
    /// Starts unloading `scene`; returns at once.
    void UnloadScene(const std::string& scene);

    void Start() override;

private:
    hp::Sequence Poll(hp::AsyncOperation op);
};

/// In each environment scene: adds "LevelSelection" when the scene starts.
class GamePlayLoader : public hp::Behaviour {
public:
    void Start() override;
};

/// Shows `Env` when created.
class EnvActivator : public hp::Behaviour {
public:
    hp::Ref<hp::GameObject> Env;
    void Awake() override;
};

/// Marks its object to survive scene changes each time it is enabled.
class Environment : public hp::Behaviour {
public:
    void OnEnable() override;
};

/// One room object per activity index; shows the current activity's room on request.
class RoomsActivator : public hp::Behaviour {
public:
    std::vector<hp::Ref<hp::GameObject>> Rooms;
    /// Shows the room at the stored "Activity" (others are left as they are).
    void ActivateCurrentRoom();
    /// Does nothing.
    void DeActivateCurrentRoom();
};

/// Shows `Room` while a collider tagged "Player" is inside its trigger volume.
class RoomTrigger : public hp::Behaviour {
public:
    hp::Ref<hp::GameObject> Room;
    void OnTriggerEnter(hp::Collider& other) override;
    void OnTriggerExit(hp::Collider& other) override;
};

/// No fields and no behaviour.
class LevelLoad : public hp::Behaviour {};
