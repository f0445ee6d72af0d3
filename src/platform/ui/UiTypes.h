#pragma once
// Plain records shared by the interface widgets: rectangles, paddings, alignments, sprites and the
// colour states of pressable widgets.
//
// Coordinates: canvas widgets use screen pixels with the origin at the bottom-left and y up (the same
// space as Input's pointer positions); the immediate-mode GUI uses GUI pixels with the origin at the
// top-left and y down (see GUI.h). Rect itself is only numbers: which space it is in is said wherever
// one is returned.

#include <algorithm>
#include <string>

#include "platform/core/Math.h"

namespace hp {

/// An axis-aligned rectangle: corner (x, y) and size (width, height). A negative size is allowed and
/// reads through xMin/xMax/yMin/yMax as the normalized rectangle.
struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    Rect() = default;
    Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    /// The rectangle spanning two corners given in any order.
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
        return Rect(std::min(xmin, xmax), std::min(ymin, ymax), std::abs(xmax - xmin), std::abs(ymax - ymin));
    }
    bool operator==(const Rect&) const = default;

    float xMin() const { return std::min(x, x + width); }
    float xMax() const { return std::max(x, x + width); }
    float yMin() const { return std::min(y, y + height); }
    float yMax() const { return std::max(y, y + height); }
    Vector2 min() const { return {xMin(), yMin()}; }
    Vector2 max() const { return {xMax(), yMax()}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    /// True when p lies inside or on the border.
    bool Contains(const Vector2& p) const {
        return p.x >= xMin() && p.x <= xMax() && p.y >= yMin() && p.y <= yMax();
    }
    /// True when the two rectangles share some area (touching borders do not count).
    bool Overlaps(const Rect& o) const {
        return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
    }
    /// The common part of both rectangles; a zero-sized rectangle when they do not overlap.
    Rect Intersect(const Rect& o) const {
        float x0 = std::max(xMin(), o.xMin()), y0 = std::max(yMin(), o.yMin());
        float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
        if (x1 < x0) x1 = x0;
        if (y1 < y0) y1 = y0;
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
};

/// Inner margins of a layout group, in canvas units.
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

/// Where content sits in its rectangle (text in a label, children in a layout group).
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

/// An image's picture: the file it comes from and its size in pixels. An empty path means no sprite
/// (the image draws a plain coloured rectangle). Decoding the file is the renderer's business.
struct Sprite {
    std::string path;           ///< resource path or file of the picture; empty = none
    Vector2 size{0.0f, 0.0f};   ///< pixels (0 when unknown)
    Vector2 pivot{0.5f, 0.5f};  ///< normalized, (0.5, 0.5) = centre
    bool empty() const { return path.empty(); }
    bool operator==(const Sprite&) const = default;
};

/// Colours a pressable widget multiplies into its target graphic, by state.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1.0f;  ///< scales the state colour (1..5 in the usual model)
};

/// Component-wise product of two colours (a tint applied to a colour).
inline Color MultiplyColors(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace hp
