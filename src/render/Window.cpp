/*
 * Opens an SDL window with an OpenGL 3.3 core context and Dear ImGui, feeds its input to the
 * engine and draws the 3D scene with the 2D layers over it. Window::open builds an Impl step by
 * step and then hooks sound, the rating dialog and a frame-end callback into the engine; the
 * Window destructor takes the sound backend and the dialog out again. In the loop, run pumps
 * events, steps the engine and submits a picture whose buffer swap waits until the next frame.
 * That waiting picture is tracked by one pending flag, so drawing paths call presentFrame before
 * they render again. Dialog answers travel the other way, queued while drawing and delivered when
 * an engine frame ends.
 */
#include "render/Window.h"

#include <GL/glew.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>

#include "platform/app/Application.h"
#include "platform/app/Device.h"
#include "platform/app/Log.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/scene/Visual.h"
#include "platform/ui/UI.h"
#include "render/SdlAudio.h"
#include "render/UiRenderer.h"

namespace hp::render {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Text in the window's own panels is scaled by 0.6 from this size, so it shows at about 19 pixels.
constexpr float kFontBakeSize = 32.0f;
constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kBoldFontBakeSize = 72.0f;
constexpr float kStickRadius = 80.0f;  // pixels a finger travels for a full axis

// Maps physical key positions, so the result does not depend on the keyboard layout. The two range
// checks need KeyCode's letters and Alpha1 to Alpha9 to be consecutive: SDL_SCANCODE_C is two past
// A and becomes KeyCode::A + 2. SDL places 0 after 9, so that digit has a case of its own. A key
// with no counterpart gives nullopt and the caller drops it.
std::optional<KeyCode> keyOf(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (sc - SDL_SCANCODE_1));
    switch (sc) {
        case SDL_SCANCODE_0:
            return KeyCode::Alpha0;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK:
            return KeyCode::Escape;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::RightShift;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return KeyCode::RightControl;
        case SDL_SCANCODE_LALT:
            return KeyCode::LeftAlt;
        case SDL_SCANCODE_UP:
            return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN:
            return KeyCode::DownArrow;
        case SDL_SCANCODE_LEFT:
            return KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::RightArrow;
        default:
            return std::nullopt;
    }
}

// SDL numbers the buttons left, middle, right, while the engine's order is left, right, middle, so
// a plain subtraction would swap the last two. Other buttons give -1, which pumpEvents ignores.
int engineButton(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// The rating dialog while a window is open: the request is shown as a dialog and the player's answer
// is handed back at the end of the next engine frame (game code never runs from inside drawing).
struct DialogState {
    // Holds a value exactly while the dialog is up; render draws the dialog from it and resets it
    // once a button is pressed.
    std::optional<RatingRequest> shown;
    std::function<void(RatingAnswer)> onAnswer;
    // Callbacks paired with their answers, filled by render and emptied by the frame-end hook that
    // Window::open registers.
    std::vector<std::pair<std::function<void(RatingAnswer)>, RatingAnswer>> answered;
};

// The engine owns this object while the window draws the dialog, so the two meet in a shared
// DialogState that stays valid whichever of them goes first.
class WindowRatingDialog final : public NativeRatingDialog {
public:
    explicit WindowRatingDialog(std::shared_ptr<DialogState> state) : state_(std::move(state)) {}
    void request(const RatingRequest& request, std::function<void(RatingAnswer)> onAnswer) override {
        // A new request replaces one still up (as a native dialog would), which then gets no answer.
        state_->shown = request;
        state_->onAnswer = std::move(onAnswer);
    }

private:
    std::shared_ptr<DialogState> state_;
};

}  // namespace

// Everything the window owns. Window::open may give up after any step of its set-up, so the
// destructor must cope with an Impl that is only partly filled.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool imgui = false;
    bool closed = false;
    // Follows the focus events; run holds the game while it is set, unless the application may run
    // in the background.
    bool focusLost = false;
    std::unique_ptr<SceneRenderer> scene;
    std::unique_ptr<UiRenderer> ui = std::make_unique<UiRenderer>();
    ImFont* font = nullptr;
    SdlAudioBackend* audio = nullptr;  // owned by the engine's audio system while installed
    std::shared_ptr<DialogState> dialog = std::make_shared<DialogState>();

    std::function<std::optional<ViewPose>()> cameraProvider;
    ColorOverride colorOverride;
    std::function<void(const ViewMatrices&, int, int)> sceneOverlay;
    // Keyed by the id that addPanel returned, so panels are drawn in the order they were added.
    std::map<int, std::function<void()>> panels;
    int nextPanel = 1;
    std::function<void(KeyCode)> keyHandler;
    std::vector<KeyBinding> keyMap = Window::defaultKeyMap();
    std::function<bool()> keyMapShown;
    bool keyMapToggled = false;
    // Affects only the fallback view, which render uses when neither the camera provider nor a
    // main camera gives a pose.
    float fallbackZoom = 1.0f;

    // The on-screen stick: the finger that holds it, where it landed and where it is (pixels, top-left).
    std::optional<int64_t> stickFinger;
    ImVec2 stickCentre{0, 0}, stickPos{0, 0};
    // Set by the first finger event and not cleared again, so the stick stays on screen from then
    // on and does not appear for players without a touch screen.
    bool touchSeen = false;

    // Tears down in reverse order of set-up: the ImGui backends need the GL context and the
    // window, and the context must go before its window. The flag and the null checks let it run
    // after a failed open.
    ~Impl() {
        if (imgui) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
        }
        // Meshes and textures go while their context lives.
        scene.reset();
        ui.reset();
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        // Balances the SDL_InitSubSystem call in Window::open, which succeeded before any Impl was
        // created; SDL counts these calls.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // Nothing else of SDL in use: let it close the display connection and its helper threads.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
};

// Text for the key list on screen and nothing more: editing an entry does not change what a key
// does.
std::vector<KeyBinding> Window::defaultKeyMap() {
    return {
        {"W A S D / arrow keys", "move, as seen from the camera (touch: the stick, lower left)"},
        {"C", "crouch"},
        {"E / click the action button", "action"},
        {"Drag with a mouse button", "turn the camera (Mouse X / Mouse Y)"},
        {"Mouse wheel", "zoom the camera"},
        {"P", "pause / resume"},
        {"Escape", "quit (on the main menu)"},
        {"F1", "show / hide this key map"},
    };
}

// Returns null and fills error, if given, when the display, window, context, GL functions or scene
// renderer cannot be had; the local Impl then cleans up whatever was already made. Missing fonts
// or a missing sound device do not stop the window from opening.
std::unique_ptr<Window> Window::open(Engine& engine, const WindowOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
        if (error) *error = why;
        return nullptr;
    };
    // Touches stay touches: SDL must not also report them as a mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // Keeps the desktop compositor running under X11; SDL would otherwise ask for it to be
    // bypassed.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no display: ") + SDL_GetError());
    auto impl = std::make_unique<Impl>();
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // With high-DPI allowed, the drawable can have more pixels than the window has units. Sizes
    // are therefore read back with SDL_GL_GetDrawableSize, and mouse positions are scaled in
    // pumpEvents.
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(options.width, 64), std::max(options.height, 64),
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) return fail(std::string("no window: ") + SDL_GetError());
    impl->gl = SDL_GL_CreateContext(impl->window);
    if (!impl->gl) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(impl->window, impl->gl);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    // Must be set before glewInit, so that GLEW loads entry points by asking for them and not by
    // the extension list, which a core context reports differently.
    glewExperimental = GL_TRUE;
    if (GLenum e = glewInit(); e != GLEW_OK)
        return fail(std::string("OpenGL functions not loaded: ") +
                    reinterpret_cast<const char*>(glewGetErrorString(e)));
    glGetError();  // GLEW's probe of a core context leaves an error behind
    // The scene renderer needs the current context and the loaded GL functions. An exception from
    // it is turned into the same null result as the other failures.
    try {
        impl->scene = std::make_unique<SceneRenderer>();
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // No early return follows before both ImGui backends are initialised, so the destructor can
    // take this one flag as leave to shut down all three parts.
    impl->imgui = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the window keeps no files of its own
    io.LogFilename = nullptr;
    // The file is checked first because ImGui asserts on a font file it cannot open. The first
    // font added also becomes ImGui's default, so this one has to come before the bold one.
    if (std::filesystem::exists(kFontPath))
        impl->font = io.Fonts->AddFontFromFileTTF(kFontPath, kFontBakeSize);
    if (!impl->font) impl->font = io.Fonts->AddFontDefault();
    // Titles ask for "Bold" (Text::font), baked large so big headings stay sharp; ASCII only, which
    // keeps the atlas (and the start-up) small.
    static const ImWchar kBoldGlyphs[] = {0x0020, 0x007E, 0};
    // ImGui keeps the pointer to the glyph ranges until it builds the atlas, which is why that
    // array is static. Without this file the name "Bold" stays unregistered and labels asking for
    // it get the default font.
    if (std::filesystem::exists(kBoldFontPath))
        if (ImFont* bold =
                io.Fonts->AddFontFromFileTTF(kBoldFontPath, kBoldFontBakeSize, nullptr, kBoldGlyphs))
            impl->ui->addNamedFont("Bold", bold);
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(impl->window, impl->gl);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    impl->ui->setFont(impl->font);

    std::unique_ptr<Window> w(new Window(engine, std::move(impl)));
    // width_ and height_ are drawable pixels throughout, and the engine's screen size is kept
    // equal to them here and on every size change.
    SDL_GL_GetDrawableSize(w->impl_->window, &w->width_, &w->height_);
    engine.app().setScreenSize(w->width_, w->height_);

    if (options.audio) {
        std::string why;
        AudioSystem* a = engine.system<AudioSystem>();
        if (auto backend = a ? SdlAudioBackend::open(&why) : nullptr) {
            // The raw pointer has to be taken before the move hands ownership to the audio system.
            // Afterwards it tells the Window destructor that a backend was installed.
            w->impl_->audio = backend.get();
            a->setBackend(std::move(backend));
        } else {
            log::Info("window: no audio device ({}); the game is silent", why);
        }
    }
    if (DeviceServices* d = engine.system<DeviceServices>())
        d->install(std::make_unique<WindowRatingDialog>(w->impl_->dialog));
    // A weak pointer, because nothing here unregisters the hook: once the window and its dialog
    // are gone, the lock fails and the hook does nothing.
    std::weak_ptr<DialogState> dialog = w->impl_->dialog;
    engine.onFrameEnd([dialog] {
        auto d = dialog.lock();
        if (!d) return;
        // The list is taken out before any callback runs, so each answer is delivered once and a
        // callback that changes the dialog state cannot disturb the loop. The clear is needed
        // because a moved-from vector has no specified contents.
        auto answered = std::move(d->answered);
        d->answered.clear();
        for (auto& [fn, answer] : answered)
            if (fn) fn(answer);
    });
    log::Info("window: {}x{} pixels, OpenGL {}", w->width_, w->height_,
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return w;
}

Window::Window(Engine& engine, std::unique_ptr<Impl> impl) : engine_(engine), impl_(std::move(impl)) {}

Window::~Window() {
    // The engine must still exist here. Its audio system and device services let go of the
    // window's objects first, and only then does the Impl shut down SDL and the GL context.
    if (impl_->audio)
        if (AudioSystem* a = engine_.system<AudioSystem>()) a->setBackend(nullptr);
    if (DeviceServices* d = engine_.system<DeviceServices>())
        d->install(std::unique_ptr<NativeRatingDialog>());
    impl_.reset();
}

// The provider is asked on every render; when it returns nullopt, the main camera is used for that
// frame.
void Window::setCameraProvider(std::function<std::optional<ViewPose>()> provider) {
    impl_->cameraProvider = std::move(provider);
}
void Window::setColorOverride(ColorOverride override) {
    impl_->colorOverride = std::move(override);
}
void Window::setHighlight(std::function<const GameObject*()> provider) {
    impl_->scene->setHighlight(std::move(provider));
}
SceneRenderer& Window::scene() {
    return *impl_->scene;
}

void Window::setSceneOverlay(std::function<void(const ViewMatrices&, int, int)> overlay) {
    impl_->sceneOverlay = std::move(overlay);
}
// The panel runs inside an ImGui frame on every render, so twice for a capture. Keep the returned
// id to remove it.
int Window::addPanel(std::function<void()> panel) {
    int id = impl_->nextPanel++;
    impl_->panels[id] = std::move(panel);
    return id;
}
// An unknown id is ignored. Do not call this from inside a panel, since render is walking the same
// map at that moment.
void Window::removePanel(int id) {
    impl_->panels.erase(id);
}
// The handler is called after the engine has received the key, for presses only: releases, key
// repeats and F1 do not reach it.
void Window::setKeyHandler(std::function<void(KeyCode)> handler) {
    impl_->keyHandler = std::move(handler);
}
// The shown condition is combined with the F1 toggle by "or", so F1 cannot hide the list while the
// condition returns true. An empty list is not drawn at all.
void Window::setKeyMap(std::vector<KeyBinding> bindings, std::function<bool()> shown) {
    impl_->keyMap = std::move(bindings);
    impl_->keyMapShown = std::move(shown);
}
const ThreatPicture& Window::threatPicture() const {
    return impl_->scene->threatPicture();
}
int Window::sceneItemsDrawn() const {
    return impl_->scene->drawnCount();
}
int Window::interfaceItemsDrawn() const {
    return impl_->ui->drawnCount();
}

// ---- events ----

bool Window::pumpEvents() {
    InputState& in = engine_.input();
    ImGuiIO& io = ImGui::GetIO();
    int ww = 1, wh = 1;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    float sx = static_cast<float>(width_) / static_cast<float>(std::max(ww, 1));
    float sy = static_cast<float>(height_) / static_cast<float>(std::max(wh, 1));
    // Turns SDL's window units with y down into engine pixels with y up. For an 800x600 window
    // with a 1600x1200 drawable, (100, 50) is scaled by 2 and becomes (200, 1100).
    auto toEngine = [&](float x, float y) { return glm::vec2(x * sx, static_cast<float>(height_) - y * sy); };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // ImGui sees each event first, but updates its WantCapture and WantText flags in NewFrame,
        // so the checks below go by the state of the last rendered frame.
        ImGui_ImplSDL2_ProcessEvent(&e);
        switch (e.type) {
            case SDL_QUIT:
                impl_->closed = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    SDL_GL_GetDrawableSize(impl_->window, &width_, &height_);
                    engine_.app().setScreenSize(width_, height_);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    impl_->focusLost = true;
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    impl_->focusLost = false;
                } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    impl_->closed = true;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Key repeats are dropped, so a held key reaches the engine as one press and one
                // release.
                if (e.key.repeat) break;
                bool down = e.type == SDL_KEYDOWN;
                if (e.key.keysym.scancode == SDL_SCANCODE_F1) {
                    if (down) impl_->keyMapToggled = !impl_->keyMapToggled;
                    break;
                }
                // Releases still pass: a key held down when typing began would otherwise stay
                // pressed in the engine.
                if (io.WantTextInput && down) break;  // typing into one of the window's own panels
                if (auto k = keyOf(e.key.keysym.scancode)) {
                    in.keyEvent(*k, down);
                    if (down && impl_->keyHandler) impl_->keyHandler(*k);
                }
                break;
            }
            case SDL_TEXTINPUT:
                if (!io.WantTextInput) UI::typeText(e.text.text);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                in.pointerMoved(toEngine(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                // As with keys, only the press is withheld. A drag that began in the game and ends
                // over a panel must still release its button.
                if (down && io.WantCaptureMouse) break;
                // The pointer is moved before the button changes, so the click counts at its own
                // position and not at that of the last motion event.
                in.pointerMoved(toEngine(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                if (int b = engineButton(e.button.button); b >= 0) in.pointerButton(b, down);
                break;
            }
            case SDL_MOUSEWHEEL:
                if (io.WantCaptureMouse || e.wheel.which == SDL_TOUCH_MOUSEID) break;
                in.scrolled(static_cast<float>(e.wheel.y));
                // Scrolling up multiplies the factor by 0.9, so two such events from 1.0 give
                // 0.81; the clamp keeps it between 0.2 and 5.
                impl_->fallbackZoom =
                    std::clamp(impl_->fallbackZoom * (e.wheel.y > 0 ? 0.9f : 1.1f), 0.2f, 5.0f);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                impl_->touchSeen = true;
                // SDL gives finger positions as fractions of the window, so they are multiplied by
                // the drawable size without the mouse scale. py counts from the top as ImGui does,
                // pos from the bottom as the engine does.
                float px = e.tfinger.x * static_cast<float>(width_),
                      py = e.tfinger.y * static_cast<float>(height_);
                glm::vec2 pos(px, static_cast<float>(height_) - py);
                int64_t finger = e.tfinger.fingerId;
                bool stick = impl_->stickFinger && *impl_->stickFinger == finger;
                // A finger takes the stick only if it lands in the left 35 percent and lower half,
                // off any interface element, while no other finger holds it. At 1280x720 that
                // means px below 448 and py above 360. The landing point becomes the stick's
                // centre.
                if (e.type == SDL_FINGERDOWN && !impl_->stickFinger && px < width_ * 0.35f &&
                    py > height_ * 0.5f && !UI::hitTest(pos)) {
                    impl_->stickFinger = finger;
                    impl_->stickCentre = impl_->stickPos = ImVec2(px, py);
                    stick = true;
                }
                if (stick) {
                    impl_->stickPos = ImVec2(px, py);
                    if (e.type == SDL_FINGERUP) {
                        // Removing the overrides, instead of setting them to zero, gives both axes
                        // back to the engine's other input.
                        impl_->stickFinger.reset();
                        in.clearAxisOverride("Horizontal");
                        in.clearAxisOverride("Vertical");
                    } else {
                        // The offset in radii is the axis value, with y turned so that up is
                        // positive. 40 pixels to the right give (0.5, 0). 120 right and 160 up
                        // give (1.5, 2), of length 2.5, which is shortened to (0.6, 0.8), so
                        // diagonals are no faster.
                        glm::vec2 d((px - impl_->stickCentre.x) / kStickRadius,
                                    (impl_->stickCentre.y - py) / kStickRadius);
                        if (glm::length(d) > 1.0f) d = glm::normalize(d);
                        in.setAxisOverride("Horizontal", d.x);
                        in.setAxisOverride("Vertical", d.y);
                    }
                    // The stick's finger stops here and is not also reported to the engine as a
                    // touch.
                    break;
                }
                Touch t;
                // SDL's finger id has 64 bits; the mask keeps the low 31, so the value fits an int
                // and is not negative.
                t.fingerId = static_cast<int>(finger & 0x7fffffff);
                t.position = pos;
                t.phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                          : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                   : TouchPhase::Moved;
                in.touchEvent(t);
                break;
            }
            default:
                break;
        }
    }
    return !impl_->closed;
}

// ---- drawing ----

void Window::render(bool present) {
    // The scene is drawn straight into the back buffer, while everything in 2D is only recorded in
    // ImGui's lists and reaches OpenGL near the end. The three NewFrame calls must come before any
    // of that recording.
    SDL_GL_MakeCurrent(impl_->window, impl_->gl);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    // 3D: the program's viewpoint, else the main camera, else the chase view.
    float aspect = static_cast<float>(width_) / static_cast<float>(std::max(height_, 1));
    std::optional<ViewPose> pose;
    if (impl_->cameraProvider) pose = impl_->cameraProvider();
    if (!pose)
        if (Camera* cam = Camera::main()) pose = poseOf(*cam);
    if (!pose) pose = fallbackPose(impl_->fallbackZoom);
    // The same matrices serve the scene, the overlay and the threat marks, so that all three line
    // up in the picture.
    lastView_ = matricesFor(*pose, aspect);
    impl_->scene->draw(lastView_, width_, height_, impl_->colorOverride);
    if (impl_->sceneOverlay) impl_->sceneOverlay(lastView_, width_, height_);

    // 2D: the game's interface below the window's own panels, then overlays on top of everything.
    ImDrawList& back = *ImGui::GetBackgroundDrawList();
    // Marks and interface share the background list, which paints in the order of recording, so
    // the interface covers the marks.
    drawThreatMarks(back, impl_->scene->threatPicture(), lastView_, width_, height_);
    impl_->ui->drawInterface(back, width_, height_);
    if (impl_->touchSeen) {
        // With no finger on it, the stick rests 140 pixels from the left and bottom edges with its
        // knob centred.
        ImVec2 c =
            impl_->stickFinger ? impl_->stickCentre : ImVec2(140.0f, static_cast<float>(height_) - 140.0f);
        ImVec2 k = impl_->stickFinger ? impl_->stickPos : c;
        ImVec2 d(k.x - c.x, k.y - c.y);
        float len = std::sqrt(d.x * d.x + d.y * d.y);
        // Keeps the knob on the rim when the finger goes beyond it: at 160 pixels to the right,
        // the knob is drawn at 80. Because len exceeds the radius here, the division cannot be by
        // zero.
        if (len > kStickRadius) k = ImVec2(c.x + d.x / len * kStickRadius, c.y + d.y / len * kStickRadius);
        back.AddCircleFilled(c, kStickRadius, IM_COL32(255, 255, 255, 50), 40);
        back.AddCircle(c, kStickRadius, IM_COL32(255, 255, 255, 120), 40, 2.0f);
        back.AddCircleFilled(k, kStickRadius * 0.4f, IM_COL32(255, 255, 255, 140), 24);
    }
    for (auto& [id, panel] : impl_->panels) panel();

    bool showKeys = impl_->keyMapToggled || (impl_->keyMapShown && impl_->keyMapShown());
    if (showKeys && !impl_->keyMap.empty()) {
        // Along the bottom edge: the pause panel's buttons sit in the middle of the screen.
        ImGui::SetNextWindowPos(ImVec2(width_ * 0.5f, static_cast<float>(height_) - 8.0f), ImGuiCond_Always,
                                ImVec2(0.5f, 1.0f));
        ImGui::SetNextWindowBgAlpha(0.85f);
        ImGui::Begin("Keys", nullptr,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
        ImGui::SetWindowFontScale(0.6f);
        if (ImGui::BeginTable("keymap", 2)) {
            for (const KeyBinding& b : impl_->keyMap) {
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                ImGui::TextUnformatted(b.keys.c_str());
                ImGui::TableSetColumnIndex(1);
                ImGui::TextUnformatted(b.action.c_str());
            }
            ImGui::EndTable();
        }
        ImGui::End();
    }

    DialogState& dlg = *impl_->dialog;
    if (dlg.shown) {
        ImGui::SetNextWindowPos(ImVec2(width_ * 0.5f, height_ * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        // A height of zero lets ImGui fit the contents. The width is 520 pixels or 80 percent of
        // the screen, whichever is less, so 480 on a screen 600 wide.
        ImGui::SetNextWindowSize(ImVec2(std::min(520.0f, width_ * 0.8f), 0.0f));
        ImGui::SetNextWindowBgAlpha(1.0f);  // a dialog, not an overlay: nothing shows through it
        std::string title =
            (dlg.shown->title.empty() ? std::string("Rate this game") : dlg.shown->title) + "##rating";
        ImGui::Begin(title.c_str(), nullptr,
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
        ImGui::SetWindowFontScale(0.6f);
        // The message goes through "%s" so that a percent sign in it is not read as a format.
        ImGui::TextWrapped("%s", dlg.shown->message.c_str());
        ImGui::Separator();
        std::optional<RatingAnswer> answer;
        // ImGui hides what follows "##" but counts it in the widget's identity, so the buttons
        // stay distinct even if a request gives them the same text.
        std::string rate =
            (dlg.shown->rateButton.empty() ? std::string("Rate") : dlg.shown->rateButton) + "##rate";
        std::string later =
            (dlg.shown->laterButton.empty() ? std::string("Later") : dlg.shown->laterButton) + "##later";
        if (ImGui::Button(rate.c_str())) answer = RatingAnswer::Rate;
        ImGui::SameLine();
        if (ImGui::Button(later.c_str())) answer = RatingAnswer::Remind;
        ImGui::SameLine();
        if (ImGui::Button("No, thanks##declined")) answer = RatingAnswer::Declined;
        ImGui::End();
        if (answer) {
            // The callback is only queued here and runs at the end of an engine frame. onAnswer is
            // then set to null explicitly, because a moved-from function has no specified state.
            dlg.answered.emplace_back(std::move(dlg.onAnswer), *answer);
            dlg.onAnswer = nullptr;
            dlg.shown.reset();
        }
    }

    // The foreground list is painted after all ImGui windows, which puts the advertisements above
    // the panels and the dialog too.
    impl_->ui->drawAdvertisements(*ImGui::GetForegroundDrawList(), width_, height_);
    ImGui::Render();
    glViewport(0, 0, width_, height_);
    PassStats& stats = impl_->scene->passStats();
    stats.begin("interface");
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    stats.end();
    // Without present, the finished picture stays in the back buffer, and the caller must swap it
    // or read it before the next render draws over it.
    if (present) SDL_GL_SwapWindow(impl_->window);
    stats.frameDone();
}

// Shows a picture still waiting from submitFrame first, since render would otherwise overwrite it
// unseen.
void Window::drawFrame() {
    presentFrame();
    render(true);
}

// At most one picture waits at a time: the previous one is swapped before this one is drawn, and
// pending_ leaves the new one to the next presentFrame.
void Window::submitFrame() {
    presentFrame();
    render(false);
    glFlush();  // the driver starts on the picture now, not at the swap
    pending_ = true;
}

// Does nothing when no picture is waiting, so it can be called before any drawing and again when
// the loop ends.
void Window::presentFrame() {
    if (!pending_) return;
    pending_ = false;
    SDL_GL_SwapWindow(impl_->window);
}

ImageData Window::capture() {
    // ImGui lays out a window that appears for the first time in that frame and shows it from the
    // next: a first pass lets the picture hold panels that just opened.
    presentFrame();
    // Neither pass is swapped: the second draws over the first in the back buffer, and that is
    // what gets read.
    render(false);
    render(false);
    ImageData img;
    img.width = width_;
    img.height = height_;
    img.rgba.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The picture has to be read before the swap below, after which the contents of the back
    // buffer are undefined.
    glReadBuffer(GL_BACK);
    std::vector<uint8_t> raw(img.rgba.size());
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // OpenGL rows start at the bottom; ImageData's at the top. The window has no use for alpha.
    size_t row = static_cast<size_t>(width_) * 4;
    // Copies rows in reverse order: with a height of 3, output row 0 comes from raw row 2 and
    // output row 2 from raw row 0.
    for (int y = 0; y < height_; ++y)
        std::copy_n(raw.data() + static_cast<size_t>(height_ - 1 - y) * row, row,
                    img.rgba.data() + static_cast<size_t>(y) * row);
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    SDL_GL_SwapWindow(impl_->window);
    return img;
}

// ---- the loop ----

void Window::recordFrame(double ms) {
    // The statistics cover the latest ten minutes or so at 60 frames per second.
    constexpr size_t kKept = 36000;
    // Old entries go in one block when 72000 are held, leaving the latest 36000. Dropping one per
    // frame would shift the whole vector each time.
    if (frameMs_.size() >= 2 * kKept) frameMs_.erase(frameMs_.begin(), frameMs_.begin() + kKept);
    frameMs_.push_back(ms);
}

FrameStats Window::frameStats() const {
    FrameStats s;
    s.frames = frameMs_.size();
    // With no frames recorded, the remaining figures keep FrameStats' defaults; the division and
    // the indexing below need at least one entry.
    if (frameMs_.empty()) return s;
    std::vector<double> sorted = frameMs_;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0.0;
    for (double v : sorted) sum += v;
    s.meanMs = sum / static_cast<double>(sorted.size());
    // Takes the nearest rank without interpolating: for 30 frames, 0.95 * 30 is 28.5, rounded up
    // to the 29th value, index 28. For a single frame it is index 0.
    s.p95Ms = sorted[std::min(sorted.size() - 1, static_cast<size_t>(std::ceil(0.95 * sorted.size())) - 1)];
    s.maxMs = sorted.back();
    return s;
}

// Returns 0 on a normal end and 1 when a requested screenshot could not be written or the loop
// ended before it was taken.
int Window::run(const RunOptions& options) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    const double startGame = engine_.time().time, startReal = engine_.time().unscaledTime;
    // One unseen frame first: the driver builds the code for each program and state the scene draws
    // with, and the still shapes are baked, at load rather than in the first frames of play.
    render(false);
    while (pumpEvents() && !engine_.app().quitRequested()) {
        auto begin = Clock::now();
        bool stopNow = false;
        if (impl_->focusLost && !engine_.app().runInBackground()) {
            // Unfocused and not meant to run in the background: hold the game, keep the picture.
            SDL_WaitEventTimeout(nullptr, 100);
            // Without this reset, the first step after the pause would get the whole time spent
            // unfocused as its dt.
            last = Clock::now();
            continue;
        }
        // On the fixed clock the step does not depend on measured time, so a slow frame does not
        // lengthen it.
        if (options.fixedClock) {
            engine_.step();
        } else {
            double dt = std::chrono::duration<double>(begin - last).count();
            last = begin;
            engine_.step(dt);
        }
        if (options.gameSeconds) {
            const TimeState& t = engine_.time();
            // gameSeconds is a point on the game clock, not a duration; the small tolerance
            // absorbs rounding in the summed steps. The second test ends a run whose game time is
            // paused or slowed: starting at 5 with a target of 20, it stops after 75 unscaled
            // seconds at the latest.
            stopNow = t.time >= *options.gameSeconds - 1e-9 ||
                      t.unscaledTime - startReal >= *options.gameSeconds - startGame + 60.0;
        }
        if (stopNow && !options.screenshot.empty()) {
            // capture presents any waiting picture itself and leaves none pending, so both returns
            // below can skip the final presentFrame.
            ImageData shot = capture();
            std::string error;
            if (!WritePng(options.screenshot, shot, &error)) {
                log::Error("window: screenshot {} not written: {}", options.screenshot, error);
                return 1;
            }
            log::Info("window: screenshot {} ({}x{}) after {:.2f} s of game time", options.screenshot,
                      shot.width, shot.height, engine_.time().time);
            return 0;
        }
        // The picture of this frame is presented after the next engine frame (submitFrame): the
        // driver draws it while the game runs.
        if (options.drawEveryFrame) submitFrame();
        // Covers the engine step, the swap of the previous picture and the drawing of this one,
        // but not the event pumping. Iterations held for lost focus are not recorded.
        recordFrame(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        if (stopNow) break;
    }
    presentFrame();
    // A run that reached its stop time with a screenshot requested has already returned above, so
    // getting here means the window was closed or the game quit first.
    if (!options.screenshot.empty()) {
        log::Error("window: closed before the screenshot {} was taken", options.screenshot);
        return 1;
    }
    return 0;
}

}  // namespace hp::render
