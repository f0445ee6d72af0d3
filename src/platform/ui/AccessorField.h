#pragma once
// A reflected field with accessors: stored at a member (scene files and Instantiate read and copy the
// member as is, so loading fires no events), while scripts and event lists read and write it through
// the accessors (clamping, change events). Widgets and audio sources use it for values with rules,
// such as a slider's value or an image's fill amount.

#include <utility>

#include "platform/core/Reflect.h"

namespace hp {

/// Adds field `name` to T's registration (call after T's HP_REFLECT in the same file): `member` is the
/// storage, `get(T&) -> F` and `set(T&, F)` the accessors.
template <class T, class F, class C, class G, class S>
void accessorField(const char* name, F C::*member, G get, S set) {
    static_assert(std::is_base_of_v<C, T>);
    FieldInfo f;
    f.name = name;
    f.type = TypeOf<F>();
    f.address = [member](void* p) -> void* { return &(static_cast<T*>(p)->*member); };
    f.getter = [get](void* p) -> Value { return reflect::detail::readValue<F>(get(*static_cast<T*>(p))); };
    f.setter = [set](void* p, const Value& v) -> bool {
        F tmp{};
        auto c = reflect::coerce(*TypeOf<F>(), v);
        if (!c || !reflect::detail::writeValue(tmp, *c)) return false;
        set(*static_cast<T*>(p), std::move(tmp));
        return true;
    };
    MutableTypeOf<T>().fields.push_back(std::move(f));
}

}  // namespace hp
