/*
 * Keeps a tree of nodes in which each transform stores position, rotation and scale relative to
 * its parent, and works out world values on demand by walking the parent chain. Reads going
 * outwards climb from leaf to root, while inverse mapping and accumulated products go root first
 * through rootToLeaf. World setters convert the wanted value into the parent's space, store it as
 * a local value and call changed(). SetParent keeps parent_ and the parent's children_ list in
 * step, along with the scene handle of the whole subtree. Object ids in the change log are drained
 * through takeChanged.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/scene/SceneManager.h"

namespace hp {

namespace {
// Calls fn on each transform from the root of t's hierarchy down to t. Hierarchies can be deep (they
// come from files), so the chain is walked with a loop, in the same order a nested computation would
// take, which keeps every result bit for bit what the recursive form gave.
template <class Fn>
void rootToLeaf(const Transform* t, Fn&& fn) {
    // Chains of up to 32 transforms stay in this stack array, so ordinary depths need no heap
    // allocation.
    constexpr size_t kSmall = 32;
    const Transform* near[kSmall];
    std::vector<const Transform*> far;
    size_t n = 0;
    for (const Transform* p = t; p; p = p->parent()) {
        if (n < kSmall) {
            near[n++] = p;
        } else {
            // The 33rd transform moves the first 32 into the vector, so far then holds the whole
            // chain, leaf first, and near is no longer read.
            if (far.empty()) far.assign(near, near + kSmall);
            far.push_back(p);
        }
    }
    if (far.empty()) {
        // Both buffers are filled leaf first, so counting down visits the root first. Testing
        // before the decrement lets an unsigned index stop at 0, and a null t gives no calls.
        for (size_t i = n; i-- > 0;) fn(*near[i]);
    } else {
        for (size_t i = far.size(); i-- > 0;) fn(*far[i]);
    }
}
}  // namespace

Transform::~Transform() {
    // The engine detaches hierarchies before deleting them; this only guards against stale links.
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    // Children become roots with their local values untouched, which are then read as world
    // values.
    for (Transform* c : children_) c->parent_ = nullptr;
}

std::vector<ObjectId> Transform::takeChanged() {
    std::vector<ObjectId> out;
    out.swap(changeLog_);
    // Clearing the flag must go with emptying the log, as it marks a transform as already listed.
    // Ids are resolved again because an object may be gone by now, and those are skipped.
    for (ObjectId id : out)
        if (auto* t = static_cast<Transform*>(Object::resolve(id))) t->inChangeLog_ = false;
    return out;
}

// Throws away pending entries, and the raised epoch lets a reader that remembers the old one
// notice the gap. It also runs whenever a reader joins or leaves.
void Transform::resetChangeLog() {
    takeChanged();
    ++changeLogEpoch_;
}

void Transform::addChangeReader() {
    ++changeReaders_;
    resetChangeLog();
}

void Transform::removeChangeReader() {
    --changeReaders_;
    resetChangeLog();
}

Vector3 Transform::localEulerAngles() const {
    return EulerAngles(localRotation_);
}
void Transform::setLocalEulerAngles(const Vector3& e) {
    localRotation_ = Euler(e);
    changed();
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    changed();
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    Quaternion r;
    bool root = true;
    rootToLeaf(this, [&](const Transform& x) {
        // The root's rotation is taken as stored, and each later product is normalized so rounding
        // errors do not build up down a deep chain.
        r = root ? x.localRotation_ : glm::normalize(r * x.localRotation_);
        root = false;
    });
    return r;
}

void Transform::setRotation(const Quaternion& q) {
    Quaternion n = glm::normalize(q);
    // Solves parent * local = n for local, hence the inverse on the left.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * n) : n;
    changed();
}

Vector3 Transform::eulerAngles() const {
    return EulerAngles(rotation());
}
void Transform::setEulerAngles(const Vector3& e) {
    setRotation(Euler(e));
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    setPosition(p);
    setRotation(q);
}

// Multiplies scales axis by axis and ignores rotation, so it is exact only when rotations do not
// mix axes that are scaled differently. Scales of 2 and 3 on x give 6.
Vector3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    Vector3 s;
    bool root = true;
    rootToLeaf(this, [&](const Transform& x) {
        s = root ? x.localScale_ : s * x.localScale_;
        root = false;
    });
    return s;
}

Vector3 Transform::forward() const {
    return rotation() * Vec3::forward;
}
Vector3 Transform::right() const {
    return rotation() * Vec3::right;
}
Vector3 Transform::up() const {
    return rotation() * Vec3::up;
}
void Transform::setForward(const Vector3& dir) {
    setRotation(LookRotation(dir, Vec3::up));
}

glm::mat4 Transform::localToWorldMatrix() const {
    glm::mat4 m;
    bool root = true;
    rootToLeaf(this, [&](const Transform& x) {
        // Scale applies first, then rotation, then translation, the same order as in
        // TransformPoint.
        glm::mat4 local = glm::translate(glm::mat4(1.0f), x.localPosition_) *
                          glm::mat4_cast(x.localRotation_) * glm::scale(glm::mat4(1.0f), x.localScale_);
        m = root ? local : m * local;
        root = false;
    });
    return m;
}

glm::mat4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    Vector3 v = p;
    // Each step turns a point in t's space into one in its parent's space. With local position
    // (1,0,0), scale 2 and no rotation, (1,0,0) becomes (3,0,0).
    for (const Transform* t = this; t; t = t->parent_)
        v = t->localRotation_ * (t->localScale_ * v) + t->localPosition_;
    return v;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    Vector3 v = p;
    rootToLeaf(this, [&](const Transform& x) {
        Vector3 unrotated = glm::inverse(x.localRotation_) * (v - x.localPosition_);
        // An axis scaled to zero has no inverse, so it yields 0 instead of infinity or NaN.
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
        v = {safeDiv(unrotated.x, x.localScale_.x), safeDiv(unrotated.y, x.localScale_.y),
             safeDiv(unrotated.z, x.localScale_.z)};
    });
    return v;
}

Vector3 Transform::TransformDirection(const Vector3& d) const {
    return rotation() * d;
}
Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
    return glm::inverse(rotation()) * d;
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    Vector3 out = v;
    // Like TransformPoint without the translation, so scale changes the length, unlike in
    // TransformDirection.
    for (const Transform* t = this; t; t = t->parent_) out = t->localRotation_ * (t->localScale_ * out);
    return out;
}

void Transform::Translate(const Vector3& delta, Space relativeTo) {
    if (relativeTo == Space::World) {
        setPosition(position() + delta);
    } else {
        // The delta is rotated but not scaled, so a length of 1 moves one world unit even under a
        // scaled parent.
        setPosition(position() + TransformDirection(delta));
    }
}

void Transform::Rotate(const Vector3& euler, Space relativeTo) {
    Quaternion q = Euler(euler);
    if (relativeTo == Space::Self) {
        // Multiplying on the right turns about the transform's own axes; the world branch
        // multiplies on the left to turn about world axes.
        localRotation_ = glm::normalize(localRotation_ * q);
        changed();
    } else {
        setRotation(q * rotation());
    }
}

void Transform::Rotate(const Vector3& axis, float angle, Space relativeTo) {
    if (relativeTo == Space::Self) {
        localRotation_ = glm::normalize(localRotation_ * AngleAxis(angle, axis));
        changed();
    } else {
        setRotation(AngleAxis(angle, axis) * rotation());
    }
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    Quaternion q = AngleAxis(angle, axis);
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    Vector3 d = worldPosition - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (glm::dot(d, d) < 1e-12f) return;
    setRotation(LookRotation(d, worldUp));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // Climbing from the new parent finds a cycle before any link changes; a cycle would make every
    // parent walk endless.
    for (Transform* p = newParent; p; p = p->parent_) {
        if (p == this) {
            log::Error("cannot parent '{}' under its own descendant '{}'", name(), newParent->name());
            return;
        }
    }
    GameObject& self = gameObject();
    if (newParent && newParent->gameObject().isAsset() != self.isAsset()) {
        log::Error("cannot parent '{}' across a template boundary", name());
        return;
    }
    // World values must be read while the old parent is still linked, since they are computed
    // through it.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = newParent;
    changed();
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        setPosition(wp);
        setRotation(wr);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1.0f);
        // Under a parent scale of zero the world scale is stored as the local one. Otherwise a
        // world scale of 6 under a parent scale of 2 gives 3.
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
        localScale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
    }
    // The hierarchy lives in its root's scene.
    int handle = parent_ ? parent_->gameObject().sceneHandle_ : self.sceneHandle_;
    if (handle != self.sceneHandle_) {
        std::vector<GameObject*> all;
        self.collectHierarchy(all);
        for (GameObject* o : all) o->sceneHandle_ = handle;
    }
    if (!self.isAsset() && !self.pendingDestroy()) Engine::current().refreshActive(self);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// Walks one name per level, so "a/b" looks for a child "a" and then its child "b". An empty path
// returns this transform. The first child with a matching name wins and there is no backtracking,
// so a "b" under a second "a" is not found.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_) {
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// Counts the transform itself as well as ancestors at any distance.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

size_t Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<size_t>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(size_t i) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // The index refers to the list after removal and is clamped to its end: moving A to 1 in A, B,
    // C gives B, A, C.
    sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(std::min(i, sib.size())), this);
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(parent_->children_.size());
}

void Transform::DetachChildren() {
    // Works on a copy because SetParent erases each child from children_ during the loop.
    auto kids = children_;
    for (Transform* c : kids) c->SetParent(nullptr, true);
}

}  // namespace hp
