/*
 * Keeps one process-wide table from behaviour name to factory, which registration fills and
 * creation searches.
 */
#include "platform/anim/StateMachineBehaviour.h"

#include <map>

namespace hp {

namespace {
std::map<std::string, StateMachineBehaviour::Factory, std::less<>>& registry() {
    // Built on first call, so registrations from static initialisers in other source files work in
    // any order. std::less<> lets find() take a string_view without building a string.
    static std::map<std::string, StateMachineBehaviour::Factory, std::less<>> r;
    return r;
}
}  // namespace

bool StateMachineBehaviour::registerType(std::string name, Factory factory) {
    registry()[std::move(name)] = factory;
    return true;
}

std::unique_ptr<StateMachineBehaviour> StateMachineBehaviour::create(std::string_view name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second();
}

bool StateMachineBehaviour::isRegistered(std::string_view name) {
    return registry().find(name) != registry().end();
}

}  // namespace hp
