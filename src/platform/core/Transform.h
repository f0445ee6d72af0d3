#pragma once
// Transform: position, rotation and scale of an object relative to its parent, and the hierarchy.
// Every GameObject has exactly one, as its first component; it cannot be disabled or removed.
// Units: metres and degrees; see Math.h for the axis and Euler conventions.

#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hp {

enum class Space { World, Self };

class Transform final : public Component {
public:
    Transform() = default;
    ~Transform() override;

    // ---- local ----
    const Vector3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vector3& p) {
        localPosition_ = p;
        changed();
    }
    const Quaternion& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quaternion& q) {
        localRotation_ = glm::normalize(q);
        changed();
    }
    const Vector3& localScale() const { return localScale_; }
    void setLocalScale(const Vector3& s) {
        localScale_ = s;
        changed();
    }
    /// Local Euler angles in degrees, each in [0, 360).
    Vector3 localEulerAngles() const;
    void setLocalEulerAngles(const Vector3& e);

    // ---- world ----
    Vector3 position() const;
    void setPosition(const Vector3& p);
    Quaternion rotation() const;
    void setRotation(const Quaternion& q);
    Vector3 eulerAngles() const;
    void setEulerAngles(const Vector3& e);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    /// World scale as far as a scale can be expressed per axis (product of local scales).
    Vector3 lossyScale() const;

    /// World directions of the local axes (unit length).
    Vector3 forward() const;
    Vector3 right() const;
    Vector3 up() const;
    /// Turns the object so its forward is `dir` (world).
    void setForward(const Vector3& dir);

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    /// Local point → world point (scale, rotation, translation applied).
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    /// Local direction → world direction (rotation only).
    Vector3 TransformDirection(const Vector3& d) const;
    Vector3 InverseTransformDirection(const Vector3& d) const;
    /// Local vector → world vector (rotation and scale).
    Vector3 TransformVector(const Vector3& v) const;

    void Translate(const Vector3& delta, Space relativeTo = Space::Self);
    /// Rotates by Euler angles in degrees.
    void Rotate(const Vector3& euler, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float angle, Space relativeTo = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);
    /// Turns forward toward a world point.
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vec3::up);
    void LookAt(const Transform& target, const Vector3& worldUp = Vec3::up) {
        LookAt(target.position(), worldUp);
    }

    // ---- hierarchy ----
    Transform* parent() const { return parent_; }
    /// Re-parents; with worldPositionStays the world pose is kept, otherwise the local one. A parent in
    /// another scene moves the object to that scene. Parenting to a descendant is refused (logged).
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform& root();
    size_t childCount() const { return children_.size(); }
    /// Child by index; nullptr when out of range.
    Transform* GetChild(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    /// Child by name, or a '/'-separated path of names below this transform; nullptr when missing.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;
    size_t GetSiblingIndex() const;
    void SetSiblingIndex(size_t i);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();

    /// Number of pose or parent changes made to any transform so far; systems that mirror transforms
    /// (physics) compare it with the value they last saw to skip work when nothing moved.
    static uint64_t changeCount() { return changeCount_; }

    /// The transforms whose pose or parent changed since the last call, each listed once (by id: a
    /// listed transform may have been destroyed since), so that a mirror of the scene can update just
    /// what moved and what hangs below it. The list is kept only while exactly one reader is
    /// registered (the physics of the one running engine); with none or several it stays empty, and
    /// `changeLogEpoch()` moves on whenever the list stops or starts being kept: a reader that sees a
    /// new epoch must look at everything once.
    static std::vector<ObjectId> takeChanged();
    static void addChangeReader();
    static void removeChangeReader();
    static bool changeLogKept() { return changeReaders_ == 1; }
    static uint64_t changeLogEpoch() { return changeLogEpoch_; }

protected:
    bool canDisable() const override { return false; }

private:
    friend class GameObject;
    friend class Engine;
    void changed() {
        ++changeCount_;
        if (changeReaders_ == 1 && !inChangeLog_) {
            inChangeLog_ = true;
            changeLog_.push_back(id());
        }
    }
    static void resetChangeLog();
    Vector3 localPosition_{0.0f};
    Quaternion localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 localScale_{1.0f};
    Transform* parent_ = nullptr;       // non-owning; kept consistent by SetParent and destruction
    std::vector<Transform*> children_;  // non-owning, in sibling order
    bool inChangeLog_ = false;          // listed in changeLog_
    static inline uint64_t changeCount_ = 0;
    static inline std::vector<ObjectId> changeLog_;
    static inline int changeReaders_ = 0;
    static inline uint64_t changeLogEpoch_ = 0;
};

}  // namespace hp
