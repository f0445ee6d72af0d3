#pragma once
// Text: a label. Headless runs do not rasterize glyphs; the layout size of a label is estimated from
// its characters (kGlyphAdvance em per character, kLineHeight em per line), which the window may
// replace with measured glyphs later.

#include <string>

#include "platform/ui/Graphic.h"

namespace hp {

class Text final : public Graphic {
public:
    /// Estimated advance of one character, in em (multiples of fontSize).
    static constexpr float kGlyphAdvance = 0.5f;
    /// Estimated height of one line at lineSpacing 1, in em.
    static constexpr float kLineHeight = 1.15f;

    Text() { color = Color{0.19607843f, 0.19607843f, 0.19607843f, 1.0f}; }

    std::string text;   ///< UTF-8; '\n' breaks lines
    int fontSize = 14;  ///< canvas units per em
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;  ///< multiple of the normal line height
    std::string font;          ///< font name for the renderer; empty = default

    /// Width: the longest line's characters x kGlyphAdvance x fontSize; height: lines x kLineHeight x
    /// fontSize x lineSpacing (an empty text has one line of zero width). Canvas units.
    float preferredSize(int axis) const override;
    float preferredWidth() const { return preferredSize(0); }
    float preferredHeight() const { return preferredSize(1); }
};

}  // namespace hp
