/*
 * Collects key, pointer and touch events as they arrive and turns them into a stable picture of
 * the input once per frame. The event functions only store what they are given; beginFrame applies
 * it, and the queries then answer from that result until the next beginFrame. Axis overrides are
 * the exception and take effect at once. Named buttons and axes are looked up in small constant
 * tables that map them to keys. The static Input functions forward to whichever InputState is
 * current and give a neutral answer when there is none.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Log.h"

namespace hp {

namespace {

// Indexed by KeyCode; rows as in the enum.
// clang-format off
constexpr std::array<const char*, kKeyCodeCount> kKeyNames = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
    "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Space", "Return", "Escape", "Tab", "Backspace",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "Mouse0", "Mouse1", "Mouse2",
};
// clang-format on
static_assert(kKeyNames.back() != nullptr, "every KeyCode needs a name");

// Not owned. Null until setCurrent is called, and cleared by the destructor of the state it points
// to.
InputState* g_currentInput = nullptr;

size_t indexOf(KeyCode key) {
    return static_cast<size_t>(key);
}

// None counts as invalid although it has a slot in the arrays, so padding entries in the button
// table never read as pressed. The sign is tested before the cast to size_t.
bool validKey(KeyCode key) {
    auto i = static_cast<std::underlying_type_t<KeyCode>>(key);
    return i > 0 && static_cast<size_t>(i) < kKeyCodeCount;
}

// Folds ASCII letters only, independent of the locale.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

struct ButtonDef {
    std::string_view name;
    std::array<KeyCode, 2> keys;  // None pads single-key buttons
};

// Names are matched exactly by findButton, so "jump" is unknown, unlike key names, where case is
// ignored.
constexpr std::array<ButtonDef, 4> kButtons = {{
    {"Jump", {KeyCode::Space, KeyCode::None}},
    {"Fire1", {KeyCode::LeftControl, KeyCode::Mouse0}},
    {"Cancel", {KeyCode::Escape, KeyCode::None}},
    {"Submit", {KeyCode::Return, KeyCode::None}},
}};

// A held key in `negative` pulls the axis toward -1, one in `positive` toward +1. Two keys on the
// same side count once.
struct AxisDef {
    std::string_view name;
    std::array<KeyCode, 2> negative;
    std::array<KeyCode, 2> positive;
};

// Order matches InputState::smoothed_.
constexpr std::array<AxisDef, 2> kKeyAxes = {{
    {"Horizontal", {KeyCode::A, KeyCode::LeftArrow}, {KeyCode::D, KeyCode::RightArrow}},
    {"Vertical", {KeyCode::S, KeyCode::DownArrow}, {KeyCode::W, KeyCode::UpArrow}},
}};

const ButtonDef* findButton(std::string_view name) {
    for (const auto& b : kButtons) {
        if (b.name == name) return &b;
    }
    return nullptr;
}

// The result is also the axis's slot in smoothed_. It is -1 for anything not driven by keys, the
// mouse axes included.
int findKeyAxis(std::string_view name) {
    for (size_t i = 0; i < kKeyAxes.size(); ++i) {
        if (kKeyAxes[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Lands exactly on the target instead of overshooting: with a step of 0.25 toward 1, 0.2 becomes
// 0.45 and 0.9 becomes 1. `step` must not be negative.
float moveToward(float value, float target, float step) {
    if (std::fabs(target - value) <= step) return target;
    return value + (target > value ? step : -step);
}

bool isEnd(TouchPhase p) {
    return p == TouchPhase::Ended || p == TouchPhase::Canceled;
}

}  // namespace

// A single digit is shorthand for the Alpha row: "7" gives Alpha0 + 7, which relies on those codes
// being consecutive. Other names are compared without regard to case, and "None" is a match that
// returns KeyCode::None, not nullopt.
std::optional<KeyCode> keyFromName(std::string_view name) {
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        return static_cast<KeyCode>(indexOf(KeyCode::Alpha0) + static_cast<size_t>(name[0] - '0'));
    }
    for (size_t i = 0; i < kKeyNames.size(); ++i) {
        if (equalsIgnoreCase(name, kKeyNames[i])) return static_cast<KeyCode>(i);
    }
    return std::nullopt;
}

// Codes out of range give "None", so the result is never null.
const char* keyName(KeyCode key) {
    auto i = static_cast<std::underlying_type_t<KeyCode>>(key);
    if (i < 0 || static_cast<size_t>(i) >= kKeyCodeCount) return kKeyNames[0];
    return kKeyNames[static_cast<size_t>(i)];
}

// Keeps the static Input functions from using a destroyed state. If another state has become
// current, it stays so.
InputState::~InputState() {
    if (g_currentInput == this) g_currentInput = nullptr;
}

// Invalid keys are dropped here, which lets applyKeyEvents index its arrays without checking.
void InputState::keyEvent(KeyCode key, bool down) {
    if (validKey(key)) keyQueue_.push_back({key, down});
}

// Only the latest position survives until beginFrame, so several moves in one frame become a
// single delta.
void InputState::pointerMoved(glm::vec2 position) {
    pendingPointer_ = position;
}

// Mouse buttons become keys and share the key queue, so they keep their order among the keys and
// follow the same rule for quick clicks.
void InputState::pointerButton(int button, bool down) {
    if (button < 0 || button > 2) return;
    keyEvent(static_cast<KeyCode>(indexOf(KeyCode::Mouse0) + static_cast<size_t>(button)), down);
}

void InputState::touchEvent(const Touch& touch) {
    touchQueue_.push_back(touch);
}

// Accepts any name, even one in none of the tables; axis and axisRaw both look at the overrides
// first.
void InputState::setAxisOverride(const std::string& axis, float value) {
    overrides_[axis] = value;
    // Kept in step so that clearing the override lets the axis fall back from where the stick was.
    int i = findKeyAxis(axis);
    if (i >= 0) smoothed_[static_cast<size_t>(i)] = value;
}

void InputState::clearAxisOverride(const std::string& axis) {
    auto it = overrides_.find(axis);
    if (it != overrides_.end()) overrides_.erase(it);
}

// Meant to run once per frame, before the queries: each call resets the down and up flags. Keys
// are applied before the axes because smoothAxes reads the held keys through axisRaw. A negative
// time is raised to 0 so that moveToward never gets a negative step.
void InputState::beginFrame(float unscaledDeltaTime) {
    applyKeyEvents();
    applyTouchEvents();
    applyPointer();
    smoothAxes(std::max(0.0f, unscaledDeltaTime));
}

void InputState::applyKeyEvents() {
    down_.fill(false);
    up_.fill(false);
    std::vector<KeyEvent> events;
    // The queue is emptied into a local list first, so deferred events can be pushed back onto it
    // while the loop runs.
    events.swap(keyQueue_);
    KeyFlags pressedNow{};
    KeyFlags deferred{};
    for (const KeyEvent& e : events) {
        size_t k = indexOf(e.key);
        // A release of a key that went down in this same batch waits for the next frame, so the press
        // is seen; later events of that key wait behind it to keep their order.
        if (deferred[k] || (!e.down && pressedNow[k])) {
            // Press, release, press in one batch: this frame shows the key down and held, and the
            // other two events wait. The next frame applies both, so it reports the key as
            // released and pressed again, and still held.
            deferred[k] = true;
            keyQueue_.push_back(e);
            continue;
        }
        // A press of a key already held changes nothing, so auto-repeat does not set the down flag
        // again. Likewise, a release of a key that is not held is ignored.
        if (e.down && !held_[k]) {
            held_[k] = true;
            down_[k] = true;
            pressedNow[k] = true;
        } else if (!e.down && held_[k]) {
            held_[k] = false;
            up_[k] = true;
        }
    }
}

void InputState::applyTouchEvents() {
    // Touches that ended were visible for one frame and go now. The rest start as Stationary and
    // keep that phase unless an event below changes it.
    std::erase_if(touches_, [](const Touch& t) { return isEnd(t.phase); });
    for (Touch& t : touches_) t.phase = TouchPhase::Stationary;

    std::vector<Touch> events;
    events.swap(touchQueue_);
    std::set<int> begunNow;
    // Fingers whose remaining events wait for the next frame, either because their end was
    // postponed or because it was shown in this one. A reused finger id therefore starts its new
    // touch a frame later.
    std::set<int> deferred;
    for (const Touch& e : events) {
        if (deferred.count(e.fingerId)) {
            touchQueue_.push_back(e);
            continue;
        }
        // Looked up anew for each event, since push_back below may invalidate earlier iterators.
        auto it = std::find_if(touches_.begin(), touches_.end(),
                               [&](const Touch& t) { return t.fingerId == e.fingerId; });
        if (isEnd(e.phase)) {
            // Same rule as keys: a touch must be seen as Began for a frame before it ends.
            if (begunNow.count(e.fingerId)) {
                deferred.insert(e.fingerId);
                touchQueue_.push_back(e);
            } else if (it != touches_.end()) {
                it->position = e.position;
                it->phase = e.phase;
                deferred.insert(e.fingerId);  // the end must stay visible for this frame
            }
            // An end for a finger that is not being tracked falls through both branches and is
            // dropped.
            continue;
        }
        // A move from an unknown finger starts a touch, so every touch is first seen as Began. A
        // Began for a finger already tracked restarts its entry in place.
        if (e.phase == TouchPhase::Began || it == touches_.end()) {
            Touch t{e.fingerId, e.position, TouchPhase::Began};
            if (it != touches_.end()) {
                *it = t;
            } else {
                touches_.push_back(t);
            }
            begunNow.insert(e.fingerId);
            continue;
        }
        it->position = e.position;
        // A move in the frame a touch began updates the position but not the phase: Began at (0,
        // 0) followed by Moved to (5, 0) shows as Began at (5, 0).
        if (it->phase != TouchPhase::Began && e.phase == TouchPhase::Moved) it->phase = TouchPhase::Moved;
    }
}

void InputState::applyPointer() {
    scroll_ = pendingScroll_;
    pendingScroll_ = 0.0f;
    mouseDelta_ = glm::vec2(0.0f);
    // Without a new position the pointer stays where it was, and the delta set above remains zero.
    if (!pendingPointer_) return;
    // The first position ever received gives no delta, as there is no earlier one to measure from.
    if (hasPointer_) mouseDelta_ = *pendingPointer_ - mousePosition_;
    mousePosition_ = *pendingPointer_;
    hasPointer_ = true;
    pendingPointer_.reset();
}

void InputState::smoothAxes(float dt) {
    for (size_t i = 0; i < kKeyAxes.size(); ++i) {
        float& value = smoothed_[i];
        auto ov = overrides_.find(kKeyAxes[i].name);
        if (ov != overrides_.end()) {
            // Followed without smoothing for as long as the override is set.
            value = ov->second;
            continue;
        }
        float target = axisRaw(kKeyAxes[i].name);
        if (target != 0.0f) {
            // On a change of direction the axis restarts from zero instead of gliding back through
            // it. At 0.6 with a target of -1 and a step of 0.1, the result is -0.1, not 0.5.
            if (value != 0.0f && (value > 0.0f) != (target > 0.0f)) value = 0.0f;
            value = moveToward(value, target, kAxisSensitivity * dt);
        } else {
            // Reached with no key held, and also when both directions are held and cancel out.
            value = moveToward(value, 0.0f, kAxisGravity * dt);
        }
    }
}

// Logs each name once per kind, since queries may repeat every frame. The prefix in the tag keeps
// a button and an axis of the same name apart.
void InputState::warnUnknown(std::string_view what, std::string_view name) const {
    std::string tag = std::string(what) + ":" + std::string(name);
    if (!warned_.insert(tag).second) return;
    log::Warning("Input: unknown {} '{}'", what, name);
}

// Reflects the last beginFrame, not events still queued. None and codes out of range read as not
// held; keyDown and keyUp follow the same rule.
bool InputState::key(KeyCode k) const {
    return validKey(k) && held_[indexOf(k)];
}

bool InputState::keyDown(KeyCode k) const {
    return validKey(k) && down_[indexOf(k)];
}

bool InputState::keyUp(KeyCode k) const {
    return validKey(k) && up_[indexOf(k)];
}

bool InputState::button(std::string_view name) const {
    const ButtonDef* b = findButton(name);
    if (!b) {
        warnUnknown("button", name);
        return false;
    }
    return std::any_of(b->keys.begin(), b->keys.end(), [&](KeyCode k) { return key(k); });
}

// Goes key by key: pressing a second key of the button while the first is held counts as a press
// too.
bool InputState::buttonDown(std::string_view name) const {
    const ButtonDef* b = findButton(name);
    if (!b) {
        warnUnknown("button", name);
        return false;
    }
    return std::any_of(b->keys.begin(), b->keys.end(), [&](KeyCode k) { return keyDown(k); });
}

bool InputState::buttonUp(std::string_view name) const {
    const ButtonDef* b = findButton(name);
    if (!b) {
        warnUnknown("button", name);
        return false;
    }
    bool released = std::any_of(b->keys.begin(), b->keys.end(), [&](KeyCode k) { return keyUp(k); });
    // The button is up only when its last held key is released: letting go of Mouse0 with
    // LeftControl still held does not release Fire1.
    return released && !button(name);
}

// Overrides come first and so can replace the mouse axes as well. Mouse values are this frame's
// raw delta and scroll, not limited to -1..1.
float InputState::axisRaw(std::string_view name) const {
    auto ov = overrides_.find(name);
    if (ov != overrides_.end()) return ov->second;
    if (name == "Mouse X") return mouseDelta_.x;
    if (name == "Mouse Y") return mouseDelta_.y;
    if (name == "Mouse ScrollWheel") return scroll_;
    int i = findKeyAxis(name);
    if (i < 0) {
        warnUnknown("axis", name);
        return 0.0f;
    }
    const AxisDef& a = kKeyAxes[static_cast<size_t>(i)];
    auto anyHeld = [&](const std::array<KeyCode, 2>& keys) {
        return std::any_of(keys.begin(), keys.end(), [&](KeyCode k) { return key(k); });
    };
    // Gives -1, 0 or 1; holding A and D together gives 0.
    return (anyHeld(a.positive) ? 1.0f : 0.0f) - (anyHeld(a.negative) ? 1.0f : 0.0f);
}

float InputState::axis(std::string_view name) const {
    auto ov = overrides_.find(name);
    if (ov != overrides_.end()) return ov->second;
    int i = findKeyAxis(name);
    if (i >= 0) return smoothed_[static_cast<size_t>(i)];
    // Only the key axes are smoothed. The mouse axes pass through unchanged, and an unknown name
    // is warned about there and gives 0.
    return axisRaw(name);
}

// The range check guards the array index, because this reads held_ directly instead of going
// through key().
bool InputState::mouseButton(int button) const {
    if (button < 0 || button > 2) return false;
    return held_[indexOf(KeyCode::Mouse0) + static_cast<size_t>(button)];
}

bool InputState::mouseButtonDown(int button) const {
    if (button < 0 || button > 2) return false;
    return down_[indexOf(KeyCode::Mouse0) + static_cast<size_t>(button)];
}

bool InputState::mouseButtonUp(int button) const {
    if (button < 0 || button > 2) return false;
    return up_[indexOf(KeyCode::Mouse0) + static_cast<size_t>(button)];
}

// An index out of range gives a default Touch, so a caller's stale index does no harm.
Touch InputState::touch(int index) const {
    if (index < 0 || index >= touchCount()) return Touch{};
    return touches_[static_cast<size_t>(index)];
}

// Mouse buttons count too, since they live in the same array as the keys.
bool InputState::anyKey() const {
    return std::any_of(held_.begin(), held_.end(), [](bool b) { return b; });
}

bool InputState::anyKeyDown() const {
    return std::any_of(down_.begin(), down_.end(), [](bool b) { return b; });
}

InputState* InputState::current() {
    return g_currentInput;
}

// The caller keeps ownership. Null detaches the input, after which the static functions report
// nothing pressed.
void InputState::setCurrent(InputState* state) {
    g_currentInput = state;
}

// This and the functions below test the pointer first, so they can be called before any state is
// current; the fallback is false, zero or an empty Touch.
bool Input::GetKey(KeyCode key) {
    return g_currentInput && g_currentInput->key(key);
}
bool Input::GetKeyDown(KeyCode key) {
    return g_currentInput && g_currentInput->keyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
    return g_currentInput && g_currentInput->keyUp(key);
}
bool Input::GetButton(std::string_view name) {
    return g_currentInput && g_currentInput->button(name);
}
bool Input::GetButtonDown(std::string_view name) {
    return g_currentInput && g_currentInput->buttonDown(name);
}
bool Input::GetButtonUp(std::string_view name) {
    return g_currentInput && g_currentInput->buttonUp(name);
}
float Input::GetAxis(std::string_view name) {
    return g_currentInput ? g_currentInput->axis(name) : 0.0f;
}
float Input::GetAxisRaw(std::string_view name) {
    return g_currentInput ? g_currentInput->axisRaw(name) : 0.0f;
}
glm::vec2 Input::mousePosition() {
    return g_currentInput ? g_currentInput->mousePosition() : glm::vec2(0.0f);
}
bool Input::GetMouseButton(int button) {
    return g_currentInput && g_currentInput->mouseButton(button);
}
bool Input::GetMouseButtonDown(int button) {
    return g_currentInput && g_currentInput->mouseButtonDown(button);
}
bool Input::GetMouseButtonUp(int button) {
    return g_currentInput && g_currentInput->mouseButtonUp(button);
}
int Input::touchCount() {
    return g_currentInput ? g_currentInput->touchCount() : 0;
}
Touch Input::GetTouch(int index) {
    return g_currentInput ? g_currentInput->touch(index) : Touch{};
}
bool Input::anyKey() {
    return g_currentInput && g_currentInput->anyKey();
}
bool Input::anyKeyDown() {
    return g_currentInput && g_currentInput->anyKeyDown();
}
bool Input::backPressed() {
    return g_currentInput && g_currentInput->backPressed();
}

}  // namespace hp
