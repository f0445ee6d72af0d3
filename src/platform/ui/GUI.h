#pragma once
// Immediate-mode interface for OnGUI: each call declares a control for this frame's interface pass and
// adds it to the frame's draw list, which the window draws after the pass.
//
// Coordinates are GUI pixels: origin at the top-left of the screen, y down, no canvas scaling (a
// pointer at Input position (x, y) is at GUI position (x, Screen::height() - y)).
//
// GUI::Button returns true in the interface pass of the frame in which a pointer press that began
// inside its rectangle is released inside it (the first button called that contains both points
// takes the click), or when GUI::pressNext named its label. Pointer clicks reach GUI controls and
// canvas widgets independently. Without a running engine every call is ignored (Button returns false).

#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/UiTypes.h"

namespace hp {

enum class GuiDrawKind { Box, Label, Button };

/// One control declared in an interface pass.
struct GuiDrawItem {
    GuiDrawKind kind = GuiDrawKind::Box;
    Rect rect;             ///< GUI pixels (top-left origin)
    std::string text;      ///< caption
    bool pressed = false;  ///< a Button that returned true this frame
};

/// Per-engine state behind the GUI facade (held by the UI system).
class GuiContext {
public:
    /// Starts an interface pass: clears the draw list (called before OnGUI).
    void beginPass();
    /// Ends the pass: drops the frame's pointer click and warns about pressNext labels no button used.
    void endPass();
    /// A pointer press at `down` released at `up` (GUI pixels) this frame.
    void setClick(const Vector2& down, const Vector2& up);
    /// Queues a press of the next button with this label (see GUI::pressNext).
    void pressNext(const std::string& label) { pending_.push_back(label); }

    bool button(const Rect& rect, const std::string& text);
    void label(const Rect& rect, const std::string& text);
    void box(const Rect& rect, const std::string& text);
    const std::vector<GuiDrawItem>& drawList() const { return items_; }

private:
    struct Click {
        Vector2 down, up;
        bool used = false;
    };
    std::vector<GuiDrawItem> items_;
    std::vector<Click> clicks_;
    std::vector<std::string> pending_;
};

class GUI {
public:
    /// Declares a button; true when it was clicked (see above). `position` is in GUI pixels.
    static bool Button(const Rect& position, const std::string& text);
    /// Declares a text label.
    static void Label(const Rect& position, const std::string& text);
    /// Declares a framed box with an optional caption.
    static void Box(const Rect& position, const std::string& text = {});
    /// Makes the first GUI::Button with this caption in the next interface pass return true, as a
    /// player's click would (tests and scripts: `call GUI::pressNext("Show_Ads")`). A label that no
    /// button of that pass uses is dropped with a warning.
    static void pressNext(const std::string& label);
    /// The controls declared in the latest interface pass, in call order (empty without an engine).
    static const std::vector<GuiDrawItem>& drawList();
};

}  // namespace hp
