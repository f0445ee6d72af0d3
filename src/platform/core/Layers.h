#pragma once
// Layer names (32 layers). Indices 0, 1, 2, 4 and 5 carry the engine's standard names ("Default",
// "TransparentFX", "Ignore Raycast", "Water", "UI"); the build list may name more.

#include <initializer_list>
#include <string>
#include <string_view>

namespace hp {

class LayerMask {
public:
    /// Index of a named layer, or -1.
    static int NameToLayer(std::string_view name);
    /// Name of a layer index, or "" when unnamed or out of range.
    static std::string LayerToName(int layer);
    /// Bit mask of the named layers (unknown names are ignored).
    static int GetMask(std::initializer_list<std::string_view> names);
    /// Names a layer (index 0..31); the standard names cannot be replaced.
    static bool define(int layer, std::string name);
    /// Forgets names beyond the standard ones.
    static void resetToDefaults();
};

}  // namespace hp
