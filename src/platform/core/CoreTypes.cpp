// Reflection of the engine's own types, so scene data, event lists and scripts reach their
// properties by name (activeSelf, transform.position, enabled, ...).

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/time/Time.h"

namespace hp {

// The enabled entry writes through setEnabled, so a change made by name runs the same OnEnable and
// OnDisable hooks as one made in code, and a component that cannot be disabled ignores it. The
// other entries have a getter and no setter. Object and transform are handed out as Ref values,
// not as raw pointers.
HP_REFLECT_NAMED(Component, "Component")
    .property(
        "enabled", [](Component& c) { return c.enabled(); }, [](Component& c, bool v) { c.setEnabled(v); })
    .property("isActiveAndEnabled", [](Component& c) { return c.isActiveAndEnabled(); })
    .property("gameObject", [](Component& c) { return Ref<GameObject>(c.gameObject()); })
    .property("transform", [](Component& c) { return Ref<Transform>(c.transform()); })
    .property("name", [](Component& c) { return c.name(); })
    .property("tag", [](Component& c) { return c.tag(); });

// Behaviour adds no properties of its own; the entry places it below Component, whose properties
// are listed above.
HP_REFLECT_NAMED(Behaviour, "Behaviour").base<Component>();

// The active state has getters here and is changed through the SetActive operation.
// activeInHierarchy also depends on the parents, so it is a result and not something to assign.
// The component count is at least 1 for an object made by the engine, which creates it with its
// Transform.
HP_REFLECT_NAMED(GameObject, "GameObject")
    .property(
        "name", [](GameObject& o) { return o.name(); }, [](GameObject& o, std::string n) { o.setName(n); })
    .property(
        "tag", [](GameObject& o) { return o.tag(); }, [](GameObject& o, std::string t) { o.setTag(t); })
    .property(
        "layer", [](GameObject& o) { return o.layer(); }, [](GameObject& o, int l) { o.setLayer(l); })
    .property("activeSelf", [](GameObject& o) { return o.activeSelf(); })
    .property("activeInHierarchy", [](GameObject& o) { return o.activeInHierarchy(); })
    .property("transform", [](GameObject& o) { return Ref<Transform>(o.transform()); })
    .property("componentCount", [](GameObject& o) { return static_cast<int>(o.componentCount()); })
    .op("SetActive", &GameObject::SetActive);

// World and local values are separate entries over the same transform. lossyScale, the three
// direction axes, the parent and the child count have no setter. The parent comes from a pointer
// that is null for a root object, so readers must expect an empty reference.
HP_REFLECT_NAMED(Transform, "Transform")
    .base<Component>()
    .property(
        "position", [](Transform& t) { return t.position(); },
        [](Transform& t, Vector3 v) { t.setPosition(v); })
    .property(
        "localPosition", [](Transform& t) { return t.localPosition(); },
        [](Transform& t, Vector3 v) { t.setLocalPosition(v); })
    .property(
        "rotation", [](Transform& t) { return t.rotation(); },
        [](Transform& t, Quaternion q) { t.setRotation(q); })
    .property(
        "localRotation", [](Transform& t) { return t.localRotation(); },
        [](Transform& t, Quaternion q) { t.setLocalRotation(q); })
    .property(
        "eulerAngles", [](Transform& t) { return t.eulerAngles(); },
        [](Transform& t, Vector3 v) { t.setEulerAngles(v); })
    .property(
        "localEulerAngles", [](Transform& t) { return t.localEulerAngles(); },
        [](Transform& t, Vector3 v) { t.setLocalEulerAngles(v); })
    .property(
        "localScale", [](Transform& t) { return t.localScale(); },
        [](Transform& t, Vector3 v) { t.setLocalScale(v); })
    .property("lossyScale", [](Transform& t) { return t.lossyScale(); })
    .property("forward", [](Transform& t) { return t.forward(); })
    .property("right", [](Transform& t) { return t.right(); })
    .property("up", [](Transform& t) { return t.up(); })
    .property("parent", [](Transform& t) { return Ref<Transform>(t.parent()); })
    .property("childCount", [](Transform& t) { return static_cast<int>(t.childCount()); });

/// Engine clocks reachable from scripts as Time::timeScale and so on.
struct TimeStatics {};
// TimeStatics is empty and serves as a tag to hang the static entries on; the string gives them
// the name Time. The getters call the Time functions at each read, so nothing is cached here. Only
// timeScale and fixedDeltaTime can be written; the others are results of the frame step.
HP_REFLECT_NAMED(TimeStatics, "Time")
    .staticProperty(
        "timeScale", [] { return Time::timeScale(); }, [](float v) { Time::setTimeScale(v); })
    .staticProperty("time", [] { return Time::time(); })
    .staticProperty("deltaTime", [] { return Time::deltaTime(); })
    .staticProperty("unscaledDeltaTime", [] { return Time::unscaledDeltaTime(); })
    .staticProperty("realtimeSinceStartup", [] { return Time::realtimeSinceStartup(); })
    .staticProperty(
        "fixedDeltaTime", [] { return Time::fixedDeltaTime(); }, [](float v) { Time::setFixedDeltaTime(v); })
    .staticProperty("frameCount", [] { return Time::frameCount(); });

}  // namespace hp
