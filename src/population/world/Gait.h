#pragma once
// Gait: the walker's gait hook; receives the mood's exuberance and relaxation, without behaviour.

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

class WalkerAI;

class Gait : public hp::Behaviour {
public:
    hp::Ref<WalkerAI> _parent;

    WalkerAI* parent() const;
    void setParent(hp::Ref<WalkerAI> p) { _parent = p; }
    /// Does nothing.
    void adjust(float exuberance, float relaxation);
    /// Clears the parent.
    void die();
};
