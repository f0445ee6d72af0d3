#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context and Dear ImGui, attached to a
// running engine. It feeds the player's keyboard, mouse and touches into the engine's InputState, runs
// the engine's frames on the wall clock (or a fixed clock for reproducible pictures), and after every
// frame draws what the engine holds: the 3D scene from the main Camera (SceneRenderer), the canvas
// interface and OnGUI controls (UiRenderer), the advertisement placeholders, the rating dialog, the
// on-screen stick for touch, the key map while paused, and the program's own ImGui panels. Drawing
// happens between engine frames, so a picture shows the state at the end of a frame (objects destroyed
// in it are gone, completed scene loads are in); the engine's in-frame render pass is not used.
//
// Ownership and lifetime: the Window refers to its engine (not owned) and must be destroyed before it.
// While it is open it installs, on that engine, an SDL audio backend (when an audio device opens; the
// game stays silent otherwise) and a rating dialog that the player answers in the window; closing the
// window puts the engine's default ones back. One Window at a time per process (SDL and ImGui keep
// global state).
//
// Input mapping (everything goes through InputState, exactly as scripts and tests drive it):
//  - keys by physical position (W A S D stay where they are on any layout): letters, digits, Space,
//    Return, Escape (the back key), Tab, Backspace, the Shift/Control/Alt keys, the arrows; typed text
//    goes to the focused InputField; F1 shows or hides the key map (it is not a game key);
//  - mouse position and motion ("Mouse X"/"Mouse Y"), buttons 0..2, the wheel ("Mouse ScrollWheel");
//    a press on the window reaches the canvas interface as the engine's pointer, the same path a
//    scripted `click` of a widget takes (UI dispatch of mouse button 0);
//  - touches as engine touches, except a finger that lands in the lower-left quarter away from any
//    widget: it drives the on-screen stick, which writes the "Horizontal"/"Vertical" axis overrides
//    (-1..1) until it lifts.
// Presses that land on one of the window's own ImGui panels stay there.
//
// Screen coordinates given to the engine are drawable pixels, origin bottom-left; the engine's Screen
// size follows the drawable size.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/ImageData.h"
#include "platform/input/Input.h"
#include "render/SceneRenderer.h"

namespace hp {
class Engine;
class GameObject;
}  // namespace hp

namespace hp::render {

struct WindowOptions {
    std::string title = "Hallpass";
    int width = 1280;  ///< window size in screen coordinates
    int height = 720;
    bool vsync = true;  ///< wait for the display between frames (ignored by displays without it)
    bool audio = true;  ///< try to open an audio device (the window never fails because of audio)
};

/// Wall-clock duration of the window's frames (handling events, the engine frame, drawing, presenting)
/// over the frames run() drove, the latest 36,000 to 72,000 of them.
struct FrameStats {
    uint64_t frames = 0;
    double meanMs = 0.0;
    double p95Ms = 0.0;  ///< 95th percentile
    double maxMs = 0.0;
};

/// One line of the key map: the keys, what they do.
struct KeyBinding {
    std::string keys;
    std::string action;
};

/// How run() drives the engine.
struct RunOptions {
    /// Step the engine's fixed frame time (EngineOptions::frameTime) per frame instead of the wall clock,
    /// so the same run gives the same pictures.
    bool fixedClock = false;
    /// Stop once the engine's game (scaled) time reaches this many seconds; unset = until closed or
    /// quit. So that a time scale frozen near 0 (behind a panel) cannot hold the run for ever, it also
    /// stops once the real time run() has driven exceeds the game time it had to go plus 60 s.
    std::optional<double> gameSeconds;
    /// When set, the frame at the stop is written to this PNG file.
    std::string screenshot;
    /// Draw every frame (false: only the final one; pictures of long runs come out faster).
    bool drawEveryFrame = true;
};

class Window {
public:
    /// Opens a window on `engine`. nullptr, with `error` set, when there is no display or no OpenGL 3.3
    /// core context (the caller keeps running headless).
    static std::unique_ptr<Window> open(Engine& engine, const WindowOptions& options = {},
                                        std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Engine& engine() { return engine_; }
    /// Drawable size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }

    /// Handles the pending window events (input goes to the engine's InputState). False once the
    /// window was asked to close.
    bool pumpEvents();
    /// Draws the engine's current state and presents it.
    void drawFrame();
    /// Draws the engine's current state and hands it to the driver without waiting for it to be
    /// drawn; presentFrame() shows it. In between the program can run its next engine frame while a
    /// software rasteriser's threads fill the picture, so a frame costs about the longer of drawing
    /// and simulating rather than their sum (the picture shown is one engine frame old). A frame still
    /// pending is presented first by the next submitFrame(), drawFrame() or capture().
    void submitFrame();
    /// Shows the frame submitFrame() drew; nothing when none is pending.
    void presentFrame();
    /// Draws the engine's current state and returns it as RGBA pixels (rows from the top), with every
    /// panel open at that moment laid out (the picture is drawn twice, the first pass not presented).
    ImageData capture();
    /// Runs until the window closes, the game quits (Application::Quit) or the RunOptions stop it.
    /// Returns 0, or 1 when a requested screenshot could not be written (logged).
    int run(const RunOptions& options = {});

    // ---- what the program adds to the picture ----
    /// The viewpoint to draw from instead of the engine's main Camera (return nullopt to keep the
    /// camera); replaces any earlier provider; empty function = none.
    void setCameraProvider(std::function<std::optional<ViewPose>()> provider);
    /// Colours renderers instead of their own colour (empty = none).
    void setColorOverride(ColorOverride override);
    /// The object the scene marks as the objective's target (see SceneRenderer::setHighlight).
    void setHighlight(std::function<const GameObject*()> provider);
    /// The 3D renderer (its signs, its switches, its overlay hook).
    SceneRenderer& scene();
    /// OpenGL drawing of the program's own, run after the scene (its depth buffer kept) and before the
    /// interface, with the frame's matrices and viewport size (empty = none).
    void setSceneOverlay(std::function<void(const ViewMatrices&, int width, int height)> overlay);
    /// Adds ImGui code run every drawn frame (windows, plots); returns an id for removePanel.
    int addPanel(std::function<void()> panel);
    void removePanel(int id);
    /// Called for each key that goes down in the window (after it reached the InputState).
    void setKeyHandler(std::function<void(KeyCode)> handler);
    /// The key map shown by F1 and while `shown()` answers true (the pause panel, for instance).
    void setKeyMap(std::vector<KeyBinding> bindings, std::function<bool()> shown = {});
    /// The key map Hallpass plays with (also shown in the README).
    static std::vector<KeyBinding> defaultKeyMap();

    /// The matrices of the latest drawn frame (for tests and tools that locate things on screen).
    const ViewMatrices& lastView() const { return lastView_; }
    /// The teacher's sight, hearing and marks as drawn in the latest frame.
    const ThreatPicture& threatPicture() const;
    /// Renderers, terrains, interface items drawn in the latest frame.
    int sceneItemsDrawn() const;
    int interfaceItemsDrawn() const;
    FrameStats frameStats() const;

private:
    struct Impl;
    Window(Engine& engine, std::unique_ptr<Impl> impl);
    void render(bool present);
    void recordFrame(double ms);

    Engine& engine_;
    std::unique_ptr<Impl> impl_;
    int width_ = 0, height_ = 0;
    ViewMatrices lastView_;
    std::vector<double> frameMs_;
    bool pending_ = false;  ///< a submitted frame waits for presentFrame()
};

}  // namespace hp::render
