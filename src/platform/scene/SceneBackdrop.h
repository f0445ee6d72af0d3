#pragma once
// SceneBackdrop: another scene's look behind this one. When it awakes it copies the drawn parts of the
// build-list scene `sceneName` (see loadSceneVisuals: transforms, renderers, terrains, text meshes;
// no behaviour) into its own object's scene, under one root named "Backdrop:" + the scene name; the
// copies go with that scene. A Camera of this scene frames them. A name that is not in the build list,
// or a file that does not load, is logged and leaves no copies.

#include <string>

#include "platform/core/Behaviour.h"

namespace hp {

class SceneBackdrop final : public Behaviour {
public:
    std::string sceneName;  ///< a scene of the build list ("School")

    /// Objects copied when the component awoke (0 before, or when the copy failed).
    int copiedObjects() const { return copied_; }

    void Awake() override;

private:
    int copied_ = 0;
};

}  // namespace hp
