#pragma once
// DestinationSetter: keeps the PathAgent on the same object heading for a transform. In every Update
// (and when enabled) it sets the agent's destination to `target`'s position; with no target (or a
// destroyed one) it leaves the destination alone. A target that is the agent's own transform makes it
// hold position. Without a PathAgent on the object it logs a warning once and does nothing.

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace hp {

class Transform;

class DestinationSetter final : public Behaviour {
public:
    Ref<Transform> target;  ///< what to head for; empty = no change

    void OnEnable() override;
    void Update() override;

private:
    void apply();
    bool warned_ = false;
};

}  // namespace hp
