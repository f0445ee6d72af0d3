// The script command `walkto TARGET [SECONDS]`: the player (the object tagged "Player") walks to the
// target the way a person playing does, by holding the movement axes along a path on the navigation
// mesh, frame by frame; the line fails if the player is not within 1 m of the target (on the ground
// plane) after SECONDS of real time (default 30).

#include <fmt/format.h>

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/ThirdPersonUserControl.h"
#include "platform/script/ScriptRunner.h"

namespace hp {

namespace {

float flatDistance(const Vector3& a, const Vector3& b) {
    Vector2 d(a.x - b.x, a.z - b.z);
    return glm::length(d);
}

std::optional<std::string> walkTo(ScriptRunner& runner, const std::vector<std::string>& args,
                                  const std::string&) {
    if (args.empty() || args.size() > 2) return "usage: walkto TARGET [SECONDS]";
    double seconds = 30.0;
    if (args.size() == 2) {
        char* end = nullptr;
        seconds = std::strtod(args[1].c_str(), &end);
        if (end == args[1].c_str() || *end != '\0' || seconds <= 0)
            return "walkto: SECONDS must be a positive number";
    }
    std::string err;
    auto v = runner.evaluate(args[0], err);
    if (!v) return err;
    Object* o = v->toObject();
    auto* targetObj = dynamic_cast<GameObject*>(o);
    if (!targetObj) {
        if (auto* c = dynamic_cast<Component*>(o)) targetObj = &c->gameObject();
    }
    if (!targetObj) return "walkto: '" + args[0] + "' is none";
    Ref<GameObject> target(targetObj);
    Engine& e = runner.engine();
    constexpr float kArrive = 1.0f;
    double end = e.time().unscaledTime + seconds;
    NavMeshPath path;
    double nextPlan = -1.0;
    auto release = [&] {
        e.input().clearAxisOverride("Horizontal");
        e.input().clearAxisOverride("Vertical");
    };
    while (e.time().unscaledTime < end) {
        GameObject* player = GameObject::FindWithTag("Player");
        if (!player) {
            release();
            return "walkto: no active object tagged \"Player\"";
        }
        if (!target) {
            release();
            return "walkto: the target is gone";
        }
        auto* control = player->GetComponent<ThirdPersonUserControl>();
        if (!control) {
            release();
            return "walkto: the player has no ThirdPersonUserControl to take movement input";
        }
        Vector3 from = player->transform().position();
        Vector3 to = target->transform().position();
        if (flatDistance(from, to) <= kArrive) {
            release();
            e.step();  // let the character settle on the spot
            return std::nullopt;
        }
        if (e.time().unscaledTime >= nextPlan) {
            if (!NavMesh::CalculatePath(from, to, NavMesh::AllAreas, path)) path.corners = {from, to};
            nextPlan = e.time().unscaledTime + 0.5;
        }
        // Steer for the first corner that is not already underfoot.
        Vector3 aim = to;
        for (size_t i = 1; i < path.corners.size(); ++i) {
            if (flatDistance(from, path.corners[i]) > 0.3f) {
                aim = path.corners[i];
                break;
            }
        }
        Vector2 axes = control->axesFor(aim - from);
        e.input().setAxisOverride("Horizontal", axes.x);
        e.input().setAxisOverride("Vertical", axes.y);
        e.step();
    }
    release();
    GameObject* player = GameObject::FindWithTag("Player");
    float left =
        player && target ? flatDistance(player->transform().position(), target->transform().position()) : -1;
    return fmt::format("walkto: did not reach '{}' within {} s ({:.1f} m left)", args[0], seconds, left);
}

[[maybe_unused]] const bool registered = [] {
    ScriptRunner::addCommand(
        "walkto", "walkto TARGET [SECONDS]             the player walks there by movement input", walkTo);
    return true;
}();

}  // namespace
}  // namespace hp
