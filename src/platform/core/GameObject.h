#pragma once
// GameObject: a named node with a tag, a layer, an active flag, a Transform and an ordered list of
// components. The engine owns every GameObject; game code creates them with GameObject::Create or
// Instantiate and removes them with Destroy (deferred to the end of the frame).

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace hp {

class Scene;
class Transform;
class Engine;
class TypeInfo;

class GameObject final : public Object {
public:
    ~GameObject() override;

    /// Creates an active, empty object (with its Transform) in `scene`, or in the active scene.
    static GameObject& Create(std::string name = "GameObject", Scene* scene = nullptr);

    const std::string& name() const override { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    /// Layer index 0..31 (names through LayerMask).
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    /// Active itself and every ancestor active (templates held as assets are never active).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Shows or hides the object; components get Awake/OnEnable or OnDisable at once, and hiding ends
    /// the sequences of every component in the hidden hierarchy.
    void SetActive(bool value);

    Transform& transform() const { return *transform_; }
    /// The scene the object belongs to (the scene of its root).
    Scene& scene() const;
    /// True for objects of a loaded template (never updated; copied by Instantiate).
    bool isAsset() const { return asset_; }

    /// First component of type T (exact or derived), or nullptr.
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if constexpr (std::is_final_v<T>) {
                // No type derives from a final one: its exact type is the same test, without walking
                // the other components' class hierarchies (asked per agent and frame).
                const Component* comp = c.get();
                if (comp && typeid(*comp) == typeid(T)) return static_cast<T*>(c.get());
            } else if (auto* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// First component whose reflected type is `type` or derives from it.
    Component* GetComponent(const TypeInfo& type) const;
    /// First T on this object or a descendant (depth first); inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// First T on this object or an ancestor.
    template <class T>
    T* GetComponentInParent() const;

    /// Adds a component; on an active object it gets Awake and OnEnable before this returns.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::unique_ptr<T>(new T(std::forward<Args>(args)...));
        T& ref = *c;
        addComponent(std::move(c));
        return ref;
    }
    Component& addComponent(std::unique_ptr<Component> c);

    size_t componentCount() const { return components_.size(); }
    Component& componentAt(size_t i) const { return *components_[i]; }

    /// The first active object with this name in any loaded scene, or nullptr. A name containing '/'
    /// is a path from a root object ("Canvas/WinPanel").
    static GameObject* Find(std::string_view name);
    /// The first active object with this tag, or nullptr.
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class Engine;
    friend class Transform;
    friend class Scene;
    friend class SceneSystem;
    explicit GameObject(std::string name);
    void collectHierarchy(std::vector<GameObject*>& out) const;

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool asset_ = false;
    int sceneHandle_ = 0;
    size_t engineSlot_ = 0;
    Transform* transform_ = nullptr;  // non-owning: components_[0]
    std::vector<std::unique_ptr<Component>> components_;
};

// Unity-style free functions on objects.

/// Marks an object (with its children) or a component for removal at the end of the frame.
/// `delay` (scaled seconds) postpones it.
void Destroy(Object* o, float delay = 0.0f);
inline void Destroy(Object& o, float delay = 0.0f) {
    Destroy(&o, delay);
}
template <class T>
void Destroy(const Ref<T>& r, float delay = 0.0f) {
    Destroy(static_cast<Object*>(r.get()), delay);
}
/// Keeps an object (its root) alive across scene changes.
void DontDestroyOnLoad(GameObject& o);
/// Copies `original` (a template or a live object) with its children and components; references
/// inside the copied hierarchy point to the copies. The copy goes to `parent`'s scene or the active
/// scene. Returns the copy's root.
GameObject& Instantiate(const GameObject& original);
GameObject& Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
GameObject& Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays = false);

/// All live components of type T in loaded scenes, in creation order (on active objects unless asked).
/// Defined in Engine.h.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);
/// The first live component of type T in loaded scenes (on active objects unless asked), or nullptr.
template <class T>
T* FindObjectOfType(bool includeInactive = false);

}  // namespace hp

#include "platform/core/GameObject.inl"
