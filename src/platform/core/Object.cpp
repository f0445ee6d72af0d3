#include "platform/core/Object.h"

#include <new>
#include <vector>

namespace hp {

namespace {
struct Slot {
    Object* object = nullptr;  // non-owning: scenes own objects, objects own components
    uint32_t generation = 1;
};
struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays empty so a zeroed id is none
    std::vector<uint32_t> free;
    size_t live = 0;
};
// The registry is never destroyed: objects owned by other statics (an engine kept for a whole process)
// may be torn down after the end of main, and their handles must still resolve (to none) then. It
// lives in static storage, so what it allocates stays reachable and is not reported as a leak.
Registry& registry() {
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* r = new (storage) Registry;
    return *r;
}
}  // namespace

Object::Object() {
    Registry& r = registry();
    uint32_t index;
    if (!r.free.empty()) {
        index = r.free.back();
        r.free.pop_back();
    } else {
        index = static_cast<uint32_t>(r.slots.size());
        r.slots.push_back(Slot{});
    }
    r.slots[index].object = this;
    id_ = ObjectId{index, r.slots[index].generation};
    ++r.live;
}

Object::~Object() {
    Registry& r = registry();
    Slot& s = r.slots[id_.index];
    s.object = nullptr;
    ++s.generation;  // every outstanding Ref now reads as empty
    r.free.push_back(id_.index);
    --r.live;
}

Object* Object::resolve(ObjectId id) {
    if (id.index == 0) return nullptr;
    Registry& r = registry();
    if (id.index >= r.slots.size()) return nullptr;
    const Slot& s = r.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

size_t Object::liveCount() {
    return registry().live;
}

}  // namespace hp
