/*
 * Copies the target's position into the PathAgent's destination through one shared apply(), run on
 * enable and again on each Update so that a moving target is followed.
 */
#include "platform/nav/DestinationSetter.h"

#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/nav/PathAgent.h"

namespace hp {

void DestinationSetter::OnEnable() {
    apply();
}

void DestinationSetter::Update() {
    apply();
}

void DestinationSetter::apply() {
    Transform* t = target.get();
    if (!t) return;
    auto* agent = GetComponent<PathAgent>();
    if (!agent) {
        if (!warned_) log::Warning("DestinationSetter on '{}': no PathAgent on the object", name());
        // Nothing resets the flag, so a later loss of the agent stays silent too.
        warned_ = true;
        return;
    }
    agent->setDestination(t->position());
}

HP_REFLECT(DestinationSetter).field("target", &DestinationSetter::target);

}  // namespace hp
