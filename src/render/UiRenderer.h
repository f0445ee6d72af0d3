#pragma once
// The 2D part of the window, drawn with Dear ImGui's draw lists over the 3D scene:
//  - the canvas interface at its authored rectangles (UI::collectDrawItems: panels, buttons, labels,
//    images with their fill, slider parts, input fields, scroll lists with their clipping, the opacity
//    of element groups), bottom canvas first; buttons without a sprite share one rounded face that
//    sinks while held down;
//  - the immediate-mode OnGUI controls of the latest interface pass (GUI::drawList);
//  - the advertisement banners and the full-screen advertisement placeholder (AdServices);
// Sprites are decoded from image files (resources/<path>, <root>/<path> or the path itself, with or
// without ".png"/".jpg") and uploaded once; a sprite that cannot be found is drawn as its plain
// coloured rectangle and reported once in the log.
//
// Needs an ImGui frame in progress (between ImGui::NewFrame and ImGui::Render) and a current OpenGL
// context for textures.

#include <map>
#include <string>
#include <vector>

#include "platform/ui/UI.h"

struct ImDrawList;
struct ImFont;

namespace hp::render {

class UiRenderer {
public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    /// Font used for labels (nullptr: ImGui's default); its size in pixels is the size it was baked at.
    void setFont(ImFont* font) { font_ = font; }
    /// A font that labels ask for by name (Text::font, e.g. "Bold"); unknown names use the default.
    void addNamedFont(const std::string& name, ImFont* font) { namedFonts_[name] = font; }

    /// Draws the canvas interface and the OnGUI controls into `list` for a screen of width x height
    /// pixels (the engine's Screen size).
    void drawInterface(ImDrawList& list, int width, int height);
    /// Draws the banners and, on top of everything, the full-screen advertisement placeholder.
    void drawAdvertisements(ImDrawList& list, int width, int height);

    /// Items drawn by the latest drawInterface (canvas items plus OnGUI controls).
    int drawnCount() const { return drawn_; }

private:
    struct Texture {
        unsigned id = 0;
        int width = 0, height = 0;
    };
    const Texture* texture(const std::string& sprite);
    void drawImage(ImDrawList& list, const UiDrawItem& item, int height);
    /// The face every plain (sprite-less) button shares, on every screen and panel.
    void drawButtonFace(ImDrawList& list, const UiDrawItem& item, int height);
    /// A canvas label in its own font.
    void drawLabel(ImDrawList& list, const UiDrawItem& item, int height);
    void drawText(ImDrawList& list, const std::string& text, float fontSize, const Rect& topLeftRect,
                  TextAnchor alignment, unsigned color, bool wrap);

    ImFont* font_ = nullptr;
    std::map<std::string, ImFont*> namedFonts_;
    std::map<std::string, Texture> textures_;  // empty id: looked for and not found
    int drawn_ = 0;
};

}  // namespace hp::render
