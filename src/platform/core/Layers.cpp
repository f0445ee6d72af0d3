/*
 * Keeps the table of 32 layer names and turns names into indices and bit masks. The standard
 * entries are filled in when the table is first used, and neither define nor resetToDefaults
 * changes them. An empty entry means an unnamed layer.
 */
#include "platform/core/Layers.h"

#include <array>

namespace hp {

namespace {
std::array<std::string, 32>& names() {
    static std::array<std::string, 32> n = [] {
        std::array<std::string, 32> a;
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        return a;
    }();
    return n;
}
bool isStandard(int layer) {
    return layer == 0 || layer == 1 || layer == 2 || layer == 4 || layer == 5;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    auto& n = names();
    // define accepts a name that is already in use, so the lowest index wins.
    for (int i = 0; i < 32; ++i)
        if (!n[i].empty() && n[i] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= 32) return "";
    return names()[layer];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> list) {
    int mask = 0;
    for (auto n : list) {
        int l = NameToLayer(n);
        // "Water" and "UI" are layers 4 and 5, so together they give 16 | 32 = 48.
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

bool LayerMask::define(int layer, std::string name) {
    if (layer < 0 || layer >= 32 || isStandard(layer)) return false;
    names()[layer] = std::move(name);
    return true;
}

void LayerMask::resetToDefaults() {
    for (int i = 0; i < 32; ++i)
        if (!isStandard(i)) names()[i].clear();
}

}  // namespace hp
