/*
 * Creates scene nodes, switches them on and off, gives them components and finds them by name,
 * path or tag. The current Engine holds the objects, so creation, activation, component attachment
 * and destruction change local state at most and then hand over to it. The lookups walk the
 * engine's object list in its order and pass over null slots and objects pending destruction.
 */
#include "platform/core/GameObject.h"

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/scene/SceneManager.h"

namespace hp {

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
    // Components go in reverse order so the Transform (first) is deleted last.
    while (!components_.empty()) components_.pop_back();
}

GameObject& GameObject::Create(std::string name, Scene* scene) {
    Engine& e = Engine::current();
    int handle = scene ? scene->handle() : 0;
    if (!scene) {
        // With no active scene an "Untitled" one is created, so the new object has a scene handle
        // to carry.
        Scene* active = e.scenes().active();
        if (!active) active = &e.scenes().createScene("Untitled");
        handle = active->handle();
    }
    return e.createObject(std::move(name), handle, false);
}

Scene& GameObject::scene() const {
    // The object stores a handle, not a pointer, so a handle that no longer resolves falls back to
    // the survivors scene instead of dangling.
    Scene* s = Engine::current().scenes().byHandle(sceneHandle_);
    return s ? *s : Engine::current().scenes().survivors();
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    // Assets and objects pending destruction only record the flag; the engine does not refresh
    // their active state.
    if (asset_ || pendingDestroy_) return;
    Engine::current().refreshActive(*this);
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components_) {
        if (type.fromObject && type.fromObject(c.get())) return c.get();
    }
    return nullptr;
}

Component& GameObject::addComponent(std::unique_ptr<Component> c) {
    // Taken before the move, which leaves c empty. The component is already in components_ when
    // the engine attaches it.
    Component& ref = *c;
    components_.push_back(std::move(c));
    Engine::current().attachComponent(*this, ref);
    return ref;
}

void GameObject::collectHierarchy(std::vector<GameObject*>& out) const {
    // Depth first, parents before children, without recursion (hierarchies from files can be deep).
    std::vector<const GameObject*> stack{this};
    while (!stack.empty()) {
        const GameObject* g = stack.back();
        stack.pop_back();
        out.push_back(const_cast<GameObject*>(g));
        auto& kids = g->transform_->children_;
        // Pushed in reverse so that the first child is popped first: children A and B go on as B,
        // A and come out as A, A's descendants, then B.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
}

namespace {
GameObject* findByPath(std::string_view path) {
    auto slash = path.find('/');
    // Without a slash, substr up to npos yields the whole path. "Canvas/WinPanel" gives "Canvas"
    // here and passes "WinPanel" to Transform::Find.
    std::string_view first = path.substr(0, slash);
    for (GameObject* o : Engine::current().objects()) {
        if (!o || o->pendingDestroy() || o->isAsset() || o->transform().parent()) continue;
        if (o->name() != first) continue;
        if (slash == std::string_view::npos) {
            if (o->activeInHierarchy()) return o;
            continue;
        }
        Transform* t = o->transform().Find(path.substr(slash + 1));
        // Several roots may share a name, so one without an active match does not end the search.
        if (t && t->gameObject().activeInHierarchy()) return &t->gameObject();
    }
    return nullptr;
}
}  // namespace

GameObject* GameObject::Find(std::string_view name) {
    // A leading slash is dropped but still selects the path search: "/Canvas" matches root objects
    // only, while "Canvas" matches at any depth.
    if (name.find('/') != std::string_view::npos) return findByPath(name[0] == '/' ? name.substr(1) : name);
    for (GameObject* o : Engine::current().objects()) {
        if (o && !o->pendingDestroy() && o->activeInHierarchy() && o->name() == name) return o;
    }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (GameObject* o : Engine::current().objects()) {
        if (o && !o->pendingDestroy() && o->activeInHierarchy() && o->tag() == tag) return o;
    }
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* o : Engine::current().objects()) {
        if (o && !o->pendingDestroy() && o->activeInHierarchy() && o->tag() == tag) out.push_back(o);
    }
    return out;
}

void Destroy(Object* o, float delay) {
    if (!o) return;
    Engine::current().destroy(o, delay);
}

void DontDestroyOnLoad(GameObject& o) {
    // The whole hierarchy moves by its root, because an object belongs to the scene of its root.
    GameObject& root = o.transform().root().gameObject();
    if (root.isAsset()) return;
    Engine& e = Engine::current();
    if (root.scene().handle() == e.scenes().survivors().handle()) return;
    e.scenes().moveToScene(root, e.scenes().survivors());
}

}  // namespace hp
