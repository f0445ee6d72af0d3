/*
 * Keeps a reference to a walker, hands it out as a raw pointer and drops it in die().
 */
#include "population/world/Gait.h"

#include "platform/core/Reflect.h"
#include "population/world/WalkerAI.h"

WalkerAI* Gait::parent() const {
    return _parent.get();
}
void Gait::adjust(float /*exuberance*/, float /*relaxation*/) {}
void Gait::die() {
    _parent.reset();
}

HP_REFLECT(Gait).field("_parent", &Gait::_parent).property("parent", [](Gait& g) { return g._parent; });
