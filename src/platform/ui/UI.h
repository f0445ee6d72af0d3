#pragma once
// The interface system: pointer dispatch, layout and draw lists for canvas widgets, plus the state
// behind the immediate-mode GUI. One UISystem runs per engine (engine system order 500); game code,
// tests and the window use the static UI facade, which acts on the current engine.
//
// Each frame: after input is sampled (before Update) the pointer is dispatched — mouse button 0 and
// every touch; a press goes to the top-most raycast target under it, a release over the same widget
// clicks it; moving a pressed pointer more than kDragThreshold pixels lets the nearest slider or
// scroll view under the press follow it (a drag), which cancels the click of any other widget. After
// LateUpdate the layout runs, then the OnGUI pass.
//
// Top-most: canvases by sortingOrder (see Canvas.h), then hierarchy order inside a canvas (children on
// top of their parent, later siblings on top of earlier ones). A hit graphic's click goes to the
// nearest enabled clickable widget on its object or an ancestor (Button, Toggle, InputField); a
// widget that refuses (not interactable, in a non-interactable CanvasGroup) swallows the click.
//
// Positions are screen pixels, origin bottom-left, y up.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/GUI.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTypes.h"

namespace hp {

class Canvas;
class InputField;
class Selectable;

enum class UiDrawKind { Image, Text };

/// What an image is to the widget that drives it, so a renderer can give pressable widgets one look.
enum class UiWidgetRole {
    None,    ///< a plain graphic
    Button,  ///< the target graphic of a Button
};

/// One visible graphic, ready for a renderer that knows no widget classes.
struct UiDrawItem {
    UiDrawKind kind = UiDrawKind::Image;
    ObjectId object;       ///< the graphic's GameObject
    Rect rect;             ///< screen pixels, bottom-left origin
    bool clipped = false;  ///< true when clipRect applies (a RectMask2D above)
    Rect clipRect;         ///< screen pixels
    Color color;           ///< graphic colour x widget tint; alpha also x CanvasGroup alphas
    int sortingOrder = 0;  ///< of the root canvas
    UiWidgetRole role = UiWidgetRole::None;
    bool pressed = false;      ///< a pointer holds the widget down (role Button)
    bool interactable = true;  ///< the widget accepts input now (role Button)
    // Image
    std::string sprite;  ///< sprite path; empty = plain rectangle
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1.0f;  ///< 0..1, 1 for images that are not Filled
    // Text
    std::string text;
    float fontSize = 0.0f;  ///< screen pixels per em
    TextAnchor alignment = TextAnchor::UpperLeft;
    std::string font;  ///< the label's font name; empty = default
};

/// What a click at a screen position did.
struct UiClickResult {
    ObjectId hit;          ///< GameObject of the top-most raycast target; none when nothing was hit
    ObjectId target;       ///< the clickable component that received the click; none when there was none
    bool clicked = false;  ///< the target accepted the click
    std::string whyNot;    ///< why not: "nothing hit", "nothing clickable" or the widget's refusal
};

class UISystem final : public EngineSystem {
public:
    /// Pixels a pressed pointer must move before it drags.
    static constexpr float kDragThreshold = 10.0f;

    explicit UISystem(Engine& engine);
    ~UISystem() override;

    /// The current engine's UI system, or nullptr without an engine.
    static UISystem* current();

    void beforeUpdate() override;
    void afterLateUpdate() override;
    void gui() override;

    /// Root canvases that are enabled and active, in draw order (bottom first).
    std::vector<Canvas*> rootCanvases();
    /// Called by Canvas::OnEnable.
    void canvasEnabled(Canvas& c);

    GameObject* hitTest(const Vector2& screenPos);
    UiClickResult clickAt(const Vector2& screenPos);
    std::vector<UiDrawItem> collectDrawItems();
    void rebuildLayouts();

    // Pointer events (the frame's input, or synthetic ones); id -1 is the mouse, touches use their
    // finger id.
    void pointerDown(int id, const Vector2& screenPos);
    void pointerMove(int id, const Vector2& screenPos);
    UiClickResult pointerUp(int id, const Vector2& screenPos);
    void pointerCancel(int id);

    /// The focused input field, or nullptr.
    InputField* focusedField() const;
    /// Makes `field` the focused one (nullptr: none), ending the edit of the previous one.
    void setFocus(InputField* field);

    GuiContext& guiContext() { return gui_; }

private:
    struct Pointer;
    struct Node;
    std::vector<Node> collectNodes(Canvas& canvas);
    Pointer* findPointer(int id);
    void dispatchInput();
    /// A pointer pressed on `s` and has neither been released nor started a drag.
    bool isHeld(const Selectable& s) const;

    Engine& engine_;
    std::vector<ObjectId> canvases_;
    std::vector<std::unique_ptr<Pointer>> pointers_;
    ObjectId focused_;
    GuiContext gui_;
};

/// Facade over the current engine's UI system. With no engine: nothing is hit, clicks report
/// "no interface", draw lists are empty.
class UI {
public:
    /// The GameObject of the top-most raycast target graphic at a screen position, or nullptr.
    static GameObject* hitTest(const Vector2& screenPos);
    /// A full pointer press and release at a screen position, now (between frames or inside one).
    static UiClickResult clickAt(const Vector2& screenPos);
    /// Every visible graphic in draw order (bottom first); graphics with no alpha left are skipped.
    /// A button's target graphic is tinted by its state: normal, pressed (a pointer pressed on it and
    /// not yet released or dragged away) or disabled, and carries role Button; a button without a
    /// target graphic gives that role to the Image on its own object, tinted only while pressed.
    static std::vector<UiDrawItem> collectDrawItems();
    /// Runs the layout of every root canvas now.
    static void rebuildLayouts();
    /// Types text into the focused input field (ignored when none is focused).
    static void typeText(const std::string& text);
    /// The focused input field, or nullptr.
    static InputField* focusedField();
};

}  // namespace hp
