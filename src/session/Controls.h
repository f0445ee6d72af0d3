#pragma once
// Small behaviours that move a character or a camera, animate props and react to the escape key.

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace hp {
class Animator;
class GameObject;
class Rigidbody;
class Transform;
}  // namespace hp

/// Keyboard character controller with a physics body and an animation controller.
class charactermove : public hp::Behaviour {
public:
    void Start() override;
    void Update() override;

private:
    hp::Ref<hp::Animator> anim;
    hp::Ref<hp::Rigidbody> rigid;
    hp::Ref<hp::Transform> trans;
    float jumpforce = 0.0f;  // 100 at start
    bool gr = false;         // on the ground this frame
};

/// Turns the camera from A/D and pointer motion.
class camerarotate : public hp::Behaviour {
public:
    void Update() override;
};

/// Dollies the camera with the scroll wheel.
class camerazoom : public hp::Behaviour {
public:
    void Update() override;
};

/// Glides a camera toward the current viewpoint.
class camera_movment_object : public hp::Behaviour {
public:
    std::vector<hp::Ref<hp::Transform>> views;  ///< viewpoints
    float transitionSpeed = 0.0f;               ///< fraction of the remaining way per second
    hp::Ref<hp::Transform> CurrentView;         ///< the viewpoint being approached
    /// CurrentView = views[View].
    void ViewChanger(int View);
    void LateUpdate() override;
};

/// Makes a prop bob about its start position.
class LevitateObject : public hp::Behaviour {
public:
    float MovementSpeed = 0.0f;                                                       ///< radians per second
    float MaxXAxisMovement = 0.0f, MaxYAxisMovement = 0.0f, MaxZAxisMovement = 0.0f;  ///< amplitude
    void Start() override;
    void Update() override;

private:
    float StartXTransform = 0.0f, StartYTransform = 0.0f, StartZTransform = 0.0f;
};

/// Starts the prop's "CeilingFanRotate" clip at start when TurnFanOn.
class PlayCeilingFanAnimation : public hp::Behaviour {
public:
    bool TurnFanOn = false;
    void Start() override;
};

/// Loads SceneName as the only scene on click; quits while the escape (back) key is held.
class MenuButton : public hp::Behaviour {
public:
    std::string SceneName;
    void ButtonClick();
    void Update() override;
};

/// While the escape key is held, leaves for "SchoolSceneMenu".
class SceneExit : public hp::Behaviour {
public:
    void Update() override;
};

class PanelControls : public hp::Behaviour {
public:
    /// Time scale 0 (a full stop).
    void StopTime();
    /// Does nothing.
    void StopControls();
};

/// Descriptive data of a selectable character.
class CharacterInfo : public hp::Behaviour {
public:
    std::string CharacterType, Name, Description;
};

class Name : public hp::Behaviour {
public:
    hp::Ref<hp::GameObject> m;  ///< object to show
    /// Shows m; the texts are not used.
    void Exe(const std::string& Fname, const std::string& destination);
};
