#pragma once
// Walking an engine system's list of the components it drives: the systems keep Ref handles in
// creation order and walk them once per pass.

#include <algorithm>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace hp {

/// Whether a pass drives `c`: not destroyed or about to be, active and enabled, not part of an asset.
inline bool drivenByPasses(const Component& c) {
    return !c.pendingDestroy() && c.isActiveAndEnabled() && !c.gameObject().isAsset();
}

/// Calls fn(t) for every entry of `list` that stands in it when the walk starts and that passes drive
/// (entries added meanwhile wait for the next walk), and skipped(t) for those still there that they do
/// not drive. Handles whose component is gone are dropped from the list at the end.
template <class T, class Fn, class Skip>
void forEachLive(std::vector<Ref<T>>& list, Fn&& fn, Skip&& skipped) {
    const size_t n = list.size();
    bool holes = false;
    for (size_t i = 0; i < n; ++i) {
        T* t = list[i].get();
        if (!t) {
            holes = true;
            continue;
        }
        if (drivenByPasses(*t))
            fn(*t);
        else
            skipped(*t);
    }
    if (holes) std::erase_if(list, [](const Ref<T>& r) { return !r; });
}

template <class T, class Fn>
void forEachLive(std::vector<Ref<T>>& list, Fn&& fn) {
    forEachLive(list, fn, [](T&) {});
}

}  // namespace hp
