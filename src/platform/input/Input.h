#pragma once
// Input state for one engine: keys, mouse, touches and the named buttons and axes game code polls.
//
// Events (from the window, or from scripts driving a headless run) arrive between frames and are
// queued. The engine calls beginFrame() once per frame before scripts' Update; only then do the
// queued events become visible, so every script sees the same state for the whole frame. A key
// pressed and released between two frames still counts: it reads as down (and pressed) for one frame
// and released on the next. Axis overrides (virtual sticks) are the exception: they apply at once.
//
// Game code reads everything through the static Input facade, which forwards to the InputState
// installed with InputState::setCurrent; with none installed every query returns a neutral value
// (false, 0, no touches). Main thread only.
//
// Positions are window pixels with the origin at the bottom-left and y up; the window converts.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace hp {

// One row per family keeps the list readable; the formatter would put every value on its own line.
// clang-format off
enum class KeyCode {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Tab, Backspace,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    Mouse0, Mouse1, Mouse2,
};
// clang-format on

/// Number of KeyCode values (None included).
inline constexpr std::size_t kKeyCodeCount = static_cast<std::size_t>(KeyCode::Mouse2) + 1;

/// The key with this enum name, compared case-insensitively ("w", "Escape", "leftarrow", "Mouse0",
/// "None"); "0".."9" also name Alpha0..Alpha9. nullopt for anything else, including "".
std::optional<KeyCode> keyFromName(std::string_view name);
/// Enum name of key ("A", "Alpha0", "LeftArrow"); "None" for values outside the enum.
const char* keyName(KeyCode key);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = -1;  ///< stable while the finger is down; -1 in the neutral touch
    glm::vec2 position{0.0f};
    TouchPhase phase = TouchPhase::Canceled;
};

class InputState {
public:
    /// Units per second at which GetAxis moves toward the keys' raw value.
    static constexpr float kAxisSensitivity = 3.0f;
    /// Units per second at which GetAxis falls back to 0 once no key of the axis is held.
    static constexpr float kAxisGravity = 3.0f;

    InputState() = default;
    /// Uninstalls itself when current.
    ~InputState();
    InputState(const InputState&) = delete;
    InputState& operator=(const InputState&) = delete;

    /// Queues a key going down or up. Repeats (down while down, up while up) change nothing; None and
    /// values outside the enum are ignored.
    void keyEvent(KeyCode key, bool down);
    /// Queues the pointer's new position (pixels). The first position ever reported gives no delta.
    void pointerMoved(glm::vec2 position);
    /// Queues scroll-wheel motion (notches; positive away from the user). The frame's total reads as the
    /// axis "Mouse ScrollWheel".
    void scrolled(float notches) { pendingScroll_ += notches; }
    /// Queues a mouse button change; buttons 0, 1, 2 are KeyCode::Mouse0..Mouse2, others are ignored.
    void pointerButton(int button, bool down);
    /// Queues a finger's change. Began adds the finger (replacing a stale one with the same id);
    /// Moved/Stationary update its position (a finger never seen begins); Ended/Canceled show for one
    /// frame, then the finger is gone. A finger that begins and ends between two frames shows Began on
    /// one frame and Ended on the next.
    void touchEvent(const Touch& touch);
    /// Makes GetAxis and GetAxisRaw for `axis` return `value` as given, from now until cleared. Any
    /// name works, including ones with no keys. Clearing lets a key axis fall back from that value.
    void setAxisOverride(const std::string& axis, float value);
    /// Removes the override for `axis`; nothing happens when there is none.
    void clearAxisOverride(const std::string& axis);

    /// Applies the events queued since the last call and advances smoothed axes by
    /// unscaledDeltaTime seconds (negative counts as 0). Called once per frame by the engine.
    void beginFrame(float unscaledDeltaTime);

    /// Held now.
    bool key(KeyCode key) const;
    /// Went down this frame.
    bool keyDown(KeyCode key) const;
    /// Went up this frame.
    bool keyUp(KeyCode key) const;

    /// Named buttons: "Jump" (Space), "Fire1" (LeftControl, Mouse0), "Cancel" (Escape), "Submit"
    /// (Return). Unknown names read false and log one warning per name.
    bool button(std::string_view name) const;
    /// One of the button's keys went down this frame.
    bool buttonDown(std::string_view name) const;
    /// One of the button's keys went up this frame and none of them is held.
    bool buttonUp(std::string_view name) const;

    /// Axes: "Horizontal" (A/LeftArrow -1, D/RightArrow +1), "Vertical" (S/DownArrow -1, W/UpArrow +1),
    /// "Mouse X"/"Mouse Y" (pointer movement this frame, pixels). -1, 0 or 1 for key axes (opposite
    /// keys cancel); the override value when set. Unknown names read 0 and log one warning per name.
    float axisRaw(std::string_view name) const;
    /// Smoothed key axis: moves toward the raw value at kAxisSensitivity per second, jumps to 0 first
    /// when the direction reverses, falls back at kAxisGravity per second. Mouse axes and overrides
    /// are returned unsmoothed.
    float axis(std::string_view name) const;

    /// Latest pointer position (pixels); (0, 0) before any was reported.
    glm::vec2 mousePosition() const { return mousePosition_; }
    /// Pointer movement over the last frame (pixels).
    glm::vec2 mouseDelta() const { return mouseDelta_; }
    /// Mouse button 0..2 held / went down / went up this frame; false for other buttons.
    bool mouseButton(int button) const;
    bool mouseButtonDown(int button) const;
    bool mouseButtonUp(int button) const;

    int touchCount() const { return static_cast<int>(touches_.size()); }
    /// Touch number index this frame (in order of arrival); the neutral Touch{} when out of range.
    Touch touch(int index) const;

    /// Some key or mouse button is held.
    bool anyKey() const;
    /// Some key or mouse button went down this frame.
    bool anyKeyDown() const;
    /// Escape went down this frame (a phone's back key arrives as Escape).
    bool backPressed() const { return keyDown(KeyCode::Escape); }

    /// The state the Input facade reads, or nullptr.
    static InputState* current();
    /// Installs the state the facade reads (not owned; it must outlive its use); nullptr clears.
    static void setCurrent(InputState* state);

private:
    struct KeyEvent {
        KeyCode key;
        bool down;
    };
    using KeyFlags = std::array<bool, kKeyCodeCount>;

    void applyKeyEvents();
    void applyTouchEvents();
    void applyPointer();
    void smoothAxes(float dt);
    void warnUnknown(std::string_view what, std::string_view name) const;

    std::vector<KeyEvent> keyQueue_;
    KeyFlags held_{};
    KeyFlags down_{};
    KeyFlags up_{};

    std::optional<glm::vec2> pendingPointer_;
    bool hasPointer_ = false;
    glm::vec2 mousePosition_{0.0f};
    glm::vec2 mouseDelta_{0.0f};
    float pendingScroll_ = 0.0f;
    float scroll_ = 0.0f;

    std::vector<Touch> touchQueue_;
    std::vector<Touch> touches_;

    std::map<std::string, float, std::less<>> overrides_;
    std::array<float, 2> smoothed_{};  // Horizontal, Vertical
    mutable std::set<std::string, std::less<>> warned_;
};

/// Static access for game code and scripts; forwards to InputState::current().
class Input {
public:
    /// Each forwards to the InputState method of the same meaning (GetKey -> key, GetTouch -> touch)
    /// and returns false, 0, (0, 0) or the neutral Touch{} when no state is installed.
    static bool GetKey(KeyCode key);                   ///< held now
    static bool GetKeyDown(KeyCode key);               ///< went down this frame
    static bool GetKeyUp(KeyCode key);                 ///< went up this frame
    static bool GetButton(std::string_view name);      ///< a key of the named button is held
    static bool GetButtonDown(std::string_view name);  ///< a key of the button went down this frame
    static bool GetButtonUp(std::string_view name);    ///< released this frame, none still held
    static float GetAxis(std::string_view name);       ///< smoothed axis, override or mouse delta
    static float GetAxisRaw(std::string_view name);    ///< -1/0/1 from keys, override or mouse delta
    static glm::vec2 mousePosition();                  ///< pixels, bottom-left origin
    static bool GetMouseButton(int button);            ///< button 0..2 held
    static bool GetMouseButtonDown(int button);        ///< button 0..2 went down this frame
    static bool GetMouseButtonUp(int button);          ///< button 0..2 went up this frame
    static int touchCount();                           ///< fingers this frame
    static Touch GetTouch(int index);                  ///< Touch{} when out of range
    static bool anyKey();                              ///< some key or mouse button held
    static bool anyKeyDown();                          ///< some key or mouse button went down
    static bool backPressed();                         ///< Escape (phone back) went down this frame
};

}  // namespace hp
