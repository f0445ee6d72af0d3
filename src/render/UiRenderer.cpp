/*
 * Draws the game's 2D layers into ImGui draw lists. drawInterface() walks the collected UI items
 * in order, sending each to the button, image or label routine, then paints the OnGUI controls
 * over them; drawAdvertisements() adds banners and the full-screen placeholder. UI item rectangles
 * have a bottom-left origin and are flipped on the way in, whereas drawText() and the OnGUI
 * controls work in top-left pixels. Sprites are loaded on first use and cached by name, so the
 * first drawing of a sprite and the destructor need a current OpenGL context.
 */
#include "render/UiRenderer.h"

#include <GL/glew.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "platform/ads/AdServices.h"
#include "platform/app/Log.h"
#include "platform/image/ImageData.h"
#include "platform/ui/GUI.h"
#include "render/GlProgram.h"

namespace hp::render {

namespace {

// Channels outside 0..1 are clamped before they are packed into bytes; 0.5 rounds to 128.
ImU32 toImColor(const Color& c) {
    auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

// Screen pixels (bottom-left origin) to ImGui pixels (top-left origin).
ImVec4 toTopLeft(const Rect& r, int height) {
    // The result holds left, top, right and bottom. With a height of 100, a rectangle from y 10 to
    // y 60 comes out as top 40 and bottom 90.
    auto h = static_cast<float>(height);
    return {r.xMin(), h - r.yMax(), r.xMax(), h - r.yMin()};
}

// The table entries describe clockwise fills; drawImage() derives the counter-clockwise ones from
// them.
struct Fan {
    Vector2 pivot;       // normalized in the rectangle, y up
    float startDegrees;  // direction of the first edge, counter-clockwise from +x, y up
    float totalDegrees;  // sweep of a full fill
};

Fan radialFan(FillMethod method, int origin) {
    // Wraps any origin into 0..3, negative ones too: -1 becomes 3 and 5 becomes 1.
    origin = ((origin % 4) + 4) % 4;
    switch (method) {
        case FillMethod::Radial90: {
            // The pivot is a corner and the sweep covers the quarter turn inside the rectangle.
            // Origin 0 sits at the bottom left and turns from straight up (90) to the right (0).
            static const Fan fans[4] = {
                {{0, 0}, 90, 90}, {{0, 1}, 0, 90}, {{1, 1}, -90, 90}, {{1, 0}, 180, 90}};
            return fans[origin];
        }
        case FillMethod::Radial180: {
            // The pivot is the middle of a side. Origin 0 sits on the bottom edge and turns from
            // left (180) over the top to the right (0).
            static const Fan fans[4] = {
                {{0.5f, 0}, 180, 180}, {{0, 0.5f}, 90, 180}, {{0.5f, 1}, 0, 180}, {{1, 0.5f}, -90, 180}};
            return fans[origin];
        }
        default: {
            // The pivot is the centre and the origin only picks the start: down, right, up or
            // left.
            static const Fan fans[4] = {{{0.5f, 0.5f}, -90, 360},
                                        {{0.5f, 0.5f}, 0, 360},
                                        {{0.5f, 0.5f}, 90, 360},
                                        {{0.5f, 0.5f}, 180, 360}};
            return fans[origin];
        }
    }
}

// Where a ray from a point inside (or on the border of) the unit square leaves it.
Vector2 exitPoint(const Vector2& from, const Vector2& dir) {
    // The nearest border along either axis wins. From (0.5, 0.5) at 45 degrees both axes give t of
    // about 0.707, which lands on the corner (1, 1).
    float t = FLT_MAX;
    for (int a = 0; a < 2; ++a) {
        // The threshold matters at right angles, where a float cosine is not quite 0 (about -4e-8
        // at 90 degrees). From a pivot at x = 0 that tiny value would give t = 0 and collapse the
        // ray onto the pivot.
        if (dir[a] > 1e-6f) t = std::min(t, (1.0f - from[a]) / dir[a]);
        if (dir[a] < -1e-6f) t = std::min(t, -from[a] / dir[a]);
    }
    // A direction with no usable component returns the starting point.
    if (t == FLT_MAX) t = 0.0f;
    return from + dir * t;
}

std::vector<std::string> splitLines(const std::string& text) {
    // Starts with one line, so empty text yields one empty line, and a trailing newline adds an
    // empty line at the end.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(c);
    }
    return lines;
}

}  // namespace

UiRenderer::~UiRenderer() {
    for (auto& [path, t] : textures_)
        if (t.id) glDeleteTextures(1, &t.id);
}

// Returns null for a sprite that can't be drawn. Failures are cached too, with id 0, so the disk
// search and the warning happen once per name, and a file added later is not picked up by this
// renderer.
const UiRenderer::Texture* UiRenderer::texture(const std::string& sprite) {
    auto it = textures_.find(sprite);
    if (it == textures_.end()) {
        Texture t;
        std::string root = Engine::tryCurrent() ? Engine::current().root() : std::string();
        std::vector<std::string> candidates;
        // Nine paths in order of preference: under resources, under the root, then the name as
        // given, each tried bare, as .png and as .jpg.
        for (const std::string& base : {root + "/resources/" + sprite, root + "/" + sprite, sprite})
            for (const char* ext : {"", ".png", ".jpg"}) candidates.push_back(base + ext);
        std::string error = "no such file";
        for (const std::string& c : candidates) {
            // With an error code the check doesn't throw; a path that can't be examined counts as
            // no file.
            std::error_code ec;
            if (!std::filesystem::is_regular_file(c, ec)) continue;
            auto image = LoadImageFile(c, &error);
            // The first file found decides. If it fails to load, the search ends and the loader's
            // error goes into the warning.
            if (!image) break;
            glGenTextures(1, &t.id);
            glBindTexture(GL_TEXTURE_2D, t.id);
            setTextureSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         image->rgba.data());
            t.width = image->width;
            t.height = image->height;
            break;
        }
        if (!t.id) log::Warning("window: sprite '{}' not drawn ({})", sprite, error);
        it = textures_.emplace(sprite, t).first;
    }
    return it->second.id ? &it->second : nullptr;
}

void UiRenderer::drawImage(ImDrawList& list, const UiDrawItem& item, int height) {
    ImVec4 r = toTopLeft(item.rect, height);
    const Texture* tex = item.sprite.empty() ? nullptr : texture(item.sprite);
    ImU32 col = toImColor(item.color);
    float w = r.z - r.x, h = r.w - r.y;
    if (w <= 0.0f || h <= 0.0f) return;
    // Normalized rectangle coordinates (y up) to screen and texture coordinates.
    auto pos = [&](const Vector2& n) { return ImVec2(r.x + n.x * w, r.w - n.y * h); };
    // Image rows are uploaded from the first one on, and v = 0 is that first row, so the top of
    // the rectangle (y = 1) maps to v = 0.
    auto uv = [&](const Vector2& n) { return ImVec2(n.x, 1.0f - n.y); };
    float fill = std::clamp(item.fillAmount, 0.0f, 1.0f);
    if (fill <= 0.0f) return;

    // Everything that is still a rectangle goes out as one quad: unfilled types, full fills, and
    // horizontal or vertical fills.
    if (item.imageType != ImageType::Filled || fill >= 1.0f || item.fillMethod == FillMethod::Horizontal ||
        item.fillMethod == FillMethod::Vertical) {
        Vector2 lo(0.0f), hi(1.0f);
        if (item.imageType == ImageType::Filled && fill < 1.0f) {
            // A horizontal fill of 0.25 keeps x from 0 to 0.25 with origin 0, and from 0.75 to 1
            // with origin 1. Vertical fills do the same from the bottom or the top.
            int axis = item.fillMethod == FillMethod::Vertical ? 1 : 0;
            if (item.fillOrigin == 1)
                lo[axis] = 1.0f - fill;
            else
                hi[axis] = fill;
        }
        // ImGui wants the top-left and bottom-right corners, hence lo.x with hi.y. The texture
        // coordinates use the same corners, so a partial fill crops the sprite instead of
        // squeezing it.
        ImVec2 a = pos({lo.x, hi.y}), b = pos({hi.x, lo.y});
        if (tex)
            list.AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex->id)), a, b,
                          uv({lo.x, hi.y}), uv({hi.x, lo.y}), col);
        else
            list.AddRectFilled(a, b, col);
        return;
    }

    // Radial fills: a triangle fan from the pivot, one degree per step, cut at the rectangle's edge.
    // Clockwise sweeps down from the start direction; counter-clockwise mirrors it, starting where a
    // full clockwise sweep would end.
    Fan fan = radialFan(item.fillMethod, item.fillOrigin);
    float sweep = fan.totalDegrees * fill;
    // For a quarter turn with origin 0, clockwise starts at 90 and counter-clockwise at 90 - 90 =
    // 0, so both stay inside the rectangle.
    float start = item.fillClockwise ? fan.startDegrees : fan.startDegrees - fan.totalDegrees;
    float step = item.fillClockwise ? -1.0f : 1.0f;
    // A quarter of a full circle sweeps 90 degrees in 90 steps; very small fills still get two.
    int steps = std::max(2, static_cast<int>(std::ceil(sweep)));
    std::vector<Vector2> rim;
    for (int i = 0; i <= steps; ++i) {
        float rad =
            (start + step * sweep * static_cast<float>(i) / static_cast<float>(steps)) * Mathf::Deg2Rad;
        // Angles are measured in the unit square and stretched with it afterwards, so 45 degrees
        // from the centre points at the corner whatever the rectangle's shape.
        rim.push_back(exitPoint(fan.pivot, {std::cos(rad), std::sin(rad)}));
    }
    ImTextureID id =
        tex ? reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex->id)) : ImGui::GetIO().Fonts->TexID;
    // Without a sprite every vertex samples the font atlas's white pixel, which leaves the plain
    // item colour.
    ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    list.PushTextureID(id);
    int tris = static_cast<int>(rim.size()) - 1;
    // The loop below must write exactly as many indices and vertices as are reserved here; each
    // triangle has its own three vertices.
    list.PrimReserve(tris * 3, tris * 3);
    for (int i = 0; i < tris; ++i) {
        for (const Vector2& n : {fan.pivot, rim[static_cast<size_t>(i)], rim[static_cast<size_t>(i) + 1]}) {
            ImVec2 p = pos(n);
            ImVec2 t = tex ? uv(n) : white;
            // The index has to be written before PrimWriteVtx(), which advances the current vertex
            // index.
            list._IdxWritePtr[0] = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
            list._IdxWritePtr++;
            list.PrimWriteVtx(p, t, col);
        }
    }
    list.PopTextureID();
}

void UiRenderer::drawText(ImDrawList& list, const std::string& text, float fontSize, const Rect& r,
                          TextAnchor alignment, unsigned color, bool wrap) {
    // Draws text aligned within r, which is in top-left pixels here with y growing downwards.
    // Nothing is clipped, so text that doesn't fit runs over the edges.
    ImFont* font = font_ ? font_ : ImGui::GetFont();
    if (fontSize <= 0.0f) fontSize = 14.0f;
    float width = std::max(r.width, 1.0f);
    // Break into lines: authored breaks, then word wrap at the rectangle's width.
    std::vector<std::string> lines;
    for (const std::string& line : splitLines(text)) {
        // Empty lines are kept as they are; the wrapping loop would add nothing for them and the
        // blank line would be lost.
        if (!wrap || line.empty()) {
            lines.push_back(line);
            continue;
        }
        const char* s = line.c_str();
        const char* end = s + line.size();
        while (s < end) {
            // ImGui takes the wrap scale relative to the font's own size, while the width stays in
            // pixels.
            const char* cut = font->CalcWordWrapPositionA(fontSize / font->FontSize, s, end, width);
            // Without this step the loop would never advance.
            if (cut == s) cut = s + 1;  // a single glyph wider than the rectangle
            lines.emplace_back(s, cut);
            s = cut;
            while (s < end && *s == ' ') ++s;
        }
    }
    float lineHeight = fontSize * 1.15f;
    float blockHeight = lineHeight * static_cast<float>(lines.size());
    // The anchor counts across each row, then down: 5 gives column 2 and row 1, which is
    // right-aligned at middle height.
    int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    float y = r.y;
    // A block taller than the rectangle gets a negative offset and overflows equally above and
    // below.
    if (row == 1) y = r.y + (r.height - blockHeight) * 0.5f;
    if (row == 2) y = r.y + r.height - blockHeight;
    for (const std::string& line : lines) {
        // Measured line by line, so each line is centred or right-aligned by its own width.
        ImVec2 size = font->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, line.c_str());
        float x = r.x;
        if (col == 1) x = r.x + (r.width - size.x) * 0.5f;
        if (col == 2) x = r.x + r.width - size.x;
        // Splits the extra line spacing above and below the glyphs: size 20 has a 23 pixel line,
        // so the text moves down 1.5.
        list.AddText(font, fontSize, ImVec2(x, y + (lineHeight - fontSize) * 0.5f), color, line.c_str());
        y += lineHeight;
    }
}

void UiRenderer::drawButtonFace(ImDrawList& list, const UiDrawItem& item, int height) {
    ImVec4 r = toTopLeft(item.rect, height);
    float w = r.z - r.x, h = r.w - r.y;
    if (w <= 0.0f || h <= 0.0f) return;
    const Color& c = item.color;
    auto shade = [&](float k, float alpha) {
        return toImColor(Color{c.r * k, c.g * k, c.b * k, c.a * alpha});
    };
    // Small buttons get tighter corners: 30 pixels high gives a radius of 9, and 40 or more
    // reaches the cap of 12.
    float radius = std::min(12.0f, std::min(w, h) * 0.3f);
    // A darker lip along the bottom edge reads as the button's side; held down, the face sinks onto
    // it, and a button that takes no input has none.
    float lip = std::clamp(h * 0.08f, 2.0f, 5.0f);
    bool raised = item.interactable && !item.pressed;
    // On a button 50 pixels high the lip is 4: the raised face covers 0 to 46 and the pressed one
    // 4 to 50, so it moves without changing size.
    ImVec2 a(r.x, r.y + (item.pressed ? lip : 0.0f));
    ImVec2 b(r.z, raised ? r.w - lip : r.w);
    // Drawn before the face, which then covers all but the bottom strip.
    if (raised) list.AddRectFilled(ImVec2(r.x, r.y + lip), ImVec2(r.z, r.w), shade(0.55f, 1.0f), radius);
    list.AddRectFilled(a, b, toImColor(c), radius);
    // A faint white sheen over the top 45% of the face; it fades with the button's own alpha.
    list.AddRectFilled(a, ImVec2(b.x, a.y + (b.y - a.y) * 0.45f), toImColor(Color{1, 1, 1, 0.12f * c.a}),
                       radius, ImDrawFlags_RoundCornersTop);
    list.AddRect(a, b, shade(0.6f, 0.9f), radius, 0, 1.5f);
}

void UiRenderer::drawLabel(ImDrawList& list, const UiDrawItem& item, int height) {
    // drawText() reads font_, so the label's named font is swapped in for this one call and must
    // be put back. An empty, unknown or null font leaves the current one in use.
    ImFont* keep = font_;
    if (auto f = namedFonts_.find(item.font); !item.font.empty() && f != namedFonts_.end() && f->second)
        font_ = f->second;
    ImVec4 r = toTopLeft(item.rect, height);
    drawText(list, item.text, item.fontSize, Rect(r.x, r.y, r.z - r.x, r.w - r.y), item.alignment,
             toImColor(item.color), true);
    font_ = keep;
}

void UiRenderer::drawInterface(ImDrawList& list, int width, int height) {
    // Counts the UI items and OnGUI controls handed over by this call, including any that turn out
    // too small to show.
    drawn_ = 0;
    for (const UiDrawItem& item : UI::collectDrawItems()) {
        bool clip = item.clipped;
        if (clip) {
            ImVec4 c = toTopLeft(item.clipRect, height);
            // The last argument intersects with the clip already in force, so an item can't widen
            // it. Each push needs the matching pop below.
            list.PushClipRect(ImVec2(c.x, c.y), ImVec2(c.z, c.w), true);
        }
        // Only a button without a sprite gets the generated face; one with a sprite is drawn as an
        // ordinary image.
        if (item.kind == UiDrawKind::Image && item.role == UiWidgetRole::Button && item.sprite.empty()) {
            drawButtonFace(list, item, height);
        } else if (item.kind == UiDrawKind::Image) {
            drawImage(list, item, height);
        } else {
            drawLabel(list, item, height);
        }
        if (clip) list.PopClipRect();
        ++drawn_;
    }

    // OnGUI controls: GUI pixels are already top-left.
    for (const GuiDrawItem& g : GUI::drawList()) {
        ImVec2 a(g.rect.xMin(), g.rect.yMin()), b(g.rect.xMax(), g.rect.yMax());
        switch (g.kind) {
            case GuiDrawKind::Box:
                list.AddRectFilled(a, b, IM_COL32(20, 20, 20, 170), 3.0f);
                list.AddRect(a, b, IM_COL32(200, 200, 200, 200), 3.0f);
                // The title goes in a 20 pixel strip at the top of the box, unwrapped.
                drawText(list, g.text, 16.0f, Rect(a.x, a.y + 2, b.x - a.x, 20), TextAnchor::UpperCenter,
                         IM_COL32_WHITE, false);
                break;
            case GuiDrawKind::Button:
                list.AddRectFilled(a, b, g.pressed ? IM_COL32(90, 90, 90, 230) : IM_COL32(60, 60, 60, 220),
                                   4.0f);
                list.AddRect(a, b, IM_COL32(220, 220, 220, 230), 4.0f);
                drawText(list, g.text, 16.0f, Rect(a.x, a.y, b.x - a.x, b.y - a.y), TextAnchor::MiddleCenter,
                         IM_COL32_WHITE, false);
                break;
            case GuiDrawKind::Label:
                drawText(list, g.text, 16.0f, Rect(a.x, a.y, b.x - a.x, b.y - a.y), TextAnchor::UpperLeft,
                         IM_COL32_WHITE, true);
                break;
        }
        ++drawn_;
    }
    (void)width;
}

void UiRenderer::drawAdvertisements(ImDrawList& list, int width, int height) {
    AdServices* ads = AdServices::current();
    if (!ads) return;
    auto w = static_cast<float>(width), h = static_cast<float>(height);
    for (const AdBanner& b : ads->banners()) {
        // Banners are at least 20 pixels high, which leaves room for the 16 pixel label.
        float bh = static_cast<float>(std::max(b.heightPoints, 20));
        // Top and Bottom span the screen; other positions are at most 320 wide, so on a 1280 pixel
        // screen a centred one starts at x = 480.
        float bw = (b.position == BannerPosition::Top || b.position == BannerPosition::Bottom)
                       ? w
                       : std::min(w, 320.0f);
        ImVec2 a;
        switch (b.position) {
            case BannerPosition::Top:
            case BannerPosition::TopCenter:
                a = ImVec2((w - bw) * 0.5f, 0.0f);
                break;
            case BannerPosition::Bottom:
            case BannerPosition::BottomCenter:
                a = ImVec2((w - bw) * 0.5f, h - bh);
                break;
            case BannerPosition::Custom:
                // Custom coordinates are used directly as the top-left corner, with no clamping to
                // the screen.
                a = ImVec2(b.x, b.y);
                break;
        }
        ImVec2 z(a.x + bw, a.y + bh);
        list.AddRectFilled(a, z, IM_COL32(250, 250, 235, 255));
        list.AddRect(a, z, IM_COL32(120, 120, 120, 255));
        drawText(list, fmt::format("Advertisement: {} banner", displayName(b.network)), 16.0f,
                 Rect(a.x, a.y, bw, bh), TextAnchor::MiddleCenter, IM_COL32(40, 40, 40, 255), false);
    }
    // Opaque, so the advertisement's own label is the only one seen (the game's placeholder panel, which
    // scripts read, lies beneath).
    if (auto p = ads->placeholder()) {
        list.AddRectFilled(ImVec2(0, 0), ImVec2(w, h), IM_COL32(15, 15, 30, 255));
        // The panel takes the middle 60% of the width and 40% of the height: on 1000 x 500 it runs
        // from (200, 150) to (800, 350).
        ImVec2 a(w * 0.2f, h * 0.3f), z(w * 0.8f, h * 0.7f);
        list.AddRectFilled(a, z, IM_COL32(240, 240, 250, 255), 8.0f);
        // Seconds are rounded up, so 4.2 shows as 5 and the count reaches 0 only when no time is
        // left. The line breaks work without wrapping because drawText() splits on them first.
        drawText(list,
                 fmt::format("Advertisement\n{} {}\ncloses in {:.0f} s", displayName(p->network),
                             displayName(p->kind), std::ceil(p->secondsLeft)),
                 28.0f, Rect(a.x, a.y, z.x - a.x, z.y - a.y), TextAnchor::MiddleCenter,
                 IM_COL32(30, 30, 60, 255), false);
    }
}

}  // namespace hp::render
