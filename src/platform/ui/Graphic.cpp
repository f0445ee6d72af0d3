/*
 * Resolves a graphic's canvas and screen rectangle through its object, and estimates the natural
 * size of text and images.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace hp {

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    return Canvas::rootOf(gameObject());
}

Rect Graphic::screenRect() const {
    return RectTransform::frameOf(gameObject()).screenRect();
}

// Estimates size from character counts, not real glyph widths. "AB\nCDE" has two lines and a
// longest of 3, so at font size 10 the width is 30 * kGlyphAdvance. Every axis but 0 yields the
// height.
float Text::preferredSize(int axis) const {
    size_t lines = 1, longest = 0, current = 0;
    for (unsigned char ch : text) {
        if (ch == '\n') {
            ++lines;
            longest = std::max(longest, current);
            current = 0;
        } else if ((ch & 0xC0) != 0x80) {  // count code points, not UTF-8 continuation bytes
            ++current;
        }
    }
    // The last line has no newline after it, so it is compared here.
    longest = std::max(longest, current);
    float em = static_cast<float>(std::max(fontSize, 0));
    if (axis == 0) return static_cast<float>(longest) * kGlyphAdvance * em;
    return static_cast<float>(lines) * kLineHeight * em * std::max(lineSpacing, 0.0f);
}

void Image::setFillAmount(float value) {
    fillAmount_ = std::isnan(value) ? 0.0f : Mathf::Clamp01(value);
}

float Image::preferredSize(int axis) const {
    // Returns -1 when there is no sprite or the axis is neither 0 nor 1, distinct from a real
    // size, which is never negative.
    if (sprite.empty() || (axis != 0 && axis != 1)) return -1.0f;
    return std::max(sprite.size[axis], 0.0f);
}

}  // namespace hp
