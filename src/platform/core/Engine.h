#pragma once
// The engine: owns every object, the clock, the sequences and the services of one running game, and
// runs the frame. One engine is current at a time (tests create one per test); the static facades
// (Time, Input, SceneManager, PlayerPrefs, Application, Random) act on the current engine.
//
// A frame (step) runs, in this order:
//  1. fixed steps: as many as the scaled time accumulated allows (fixedDeltaTime, 0.02 s by default):
//     systems' beforeFixedUpdate, FixedUpdate of every component, then each system's fixedStep
//     (physics, trigger reports), then sequences waiting for a fixed step;
//  2. input is sampled; Start for components that have not started (created before this frame);
//     Update;
//  3. sequences waiting one frame, seconds (scaled or real) or a condition resume, in start order;
//  4. systems animate (state machines, root motion handed to OnAnimatorMove);
//  5. systems' beforeLateUpdate; LateUpdate; systems' afterLateUpdate; OnGUI and systems' gui; render
//     (windowed only);
//  6. end of frame: end-of-frame waits resume; objects and components destroyed this frame are removed
//     (OnDisable and OnDestroy run then); scene loads and unloads that completed are applied.
// Objects created during a frame are first started and updated in the next frame. Every hook is
// called inside a guard: an exception is logged and the frame goes on.
//
// The application can be paused by the platform, as a phone pauses an app that a full-screen
// advertisement covers (setApplicationPaused). A change takes effect at the start of the next frame:
// OnApplicationPause(paused) reaches every enabled component of an active object, and while paused a
// frame runs no game code at all: no fixed step, Update, sequence, animation or LateUpdate, the scaled
// clocks (time, fixedTime) stand still and deltaTime reads 0; only the real clock and frameCount go
// on, input is sampled (and so dropped), and the systems get whilePaused() (the platform's own
// services, such as the advertisement that covers the game, which may end the pause; when it does,
// the same frame then runs as a normal one). The window keeps drawing between frames.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/time/Sequence.h"

namespace hp {

class Scene;
class SceneSystem;
class ResourceCache;
class InputState;
class PrefsStore;
class AppServices;
class CaptureSink;

namespace detail {
/// A small number per component type asked for by FindObjectsOfType and friends (process-wide, stable).
int nextTypeSlot();
template <class T>
int typeSlot() {
    static const int slot = nextTypeSlot();
    return slot;
}
}  // namespace detail

/// The engine's clocks (read through the Time facade).
struct TimeState {
    double time = 0.0;          ///< scaled seconds since start (frame time)
    double unscaledTime = 0.0;  ///< real seconds since start, as frames count them
    double fixedTime = 0.0;     ///< scaled seconds of fixed steps done
    float deltaTime = 0.0f;     ///< scaled seconds of this frame
    float unscaledDeltaTime = 0.0f;
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;  ///< cap on one frame's real time before scaling
    uint64_t frameCount = 0;               ///< frames begun since start (the first frame is 1)
    uint64_t fixedStepCount = 0;
    bool inFixedStep = false;
};

/// A subsystem the engine drives at fixed points of the frame (physics, navigation, animation, ...).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// Once per fixed step before its FixedUpdate pass (work the pass will ask for may be done here,
    /// all at once, without changing the scene).
    virtual void beforeFixedUpdate() {}
    /// Once per fixed step after every FixedUpdate; dt is the fixed step in scaled seconds.
    virtual void fixedStep(float /*dt*/) {}
    /// After input is sampled and before Start/Update.
    virtual void beforeUpdate() {}
    /// After the frame's sequence waits; dt is the scaled frame time.
    virtual void animate(float /*dt*/) {}
    /// After animation and before LateUpdate (as beforeFixedUpdate, for the LateUpdate pass).
    virtual void beforeLateUpdate() {}
    /// After LateUpdate.
    virtual void afterLateUpdate() {}
    /// The interface pass (after OnGUI).
    virtual void gui() {}
    /// Draws the frame (windowed only).
    virtual void render() {}
    /// End of frame, after removals and scene changes.
    virtual void endOfFrame() {}
    /// In place of the whole frame while the application is paused (see Engine).
    virtual void whilePaused() {}
    /// A component is about to be deleted.
    virtual void componentRemoved(Component& /*c*/) {}
    /// Scenes were loaded or unloaded at this end of frame (or between frames).
    virtual void scenesChanged() {}
};

/// Creates a system for a new engine. Systems register once per process (HP_ENGINE_SYSTEM) and every
/// engine creates one of each, run in ascending `order` (physics 100, navigation 200, animation 300,
/// timeline 400, interface 500, audio 600, network 700).
using SystemFactory = std::unique_ptr<EngineSystem> (*)(Engine&);
bool registerSystemFactory(SystemFactory factory, int order);
#define HP_ENGINE_SYSTEM(TYPE, ORDER)                                            \
    [[maybe_unused]] static const bool HP_REFLECT_CAT(hp_system_, __COUNTER__) = \
        ::hp::registerSystemFactory(                                             \
            [](::hp::Engine& e) -> std::unique_ptr<::hp::EngineSystem> {         \
                return std::make_unique<TYPE>(e);                                \
            },                                                                   \
            ORDER)

struct EngineOptions {
    /// Folder holding `content/` and `resources/`; empty = found from HALLPASS_ROOT or the build tree.
    std::string root;
    /// Persistent data folder (preferences, log, caches); empty = a fresh temporary folder.
    std::string dataDir;
    bool headless = true;
    /// Seed of the random generator; unset = seeded from the system's entropy.
    std::optional<uint32_t> seed;
    /// Real seconds per frame of the fixed clock used by step().
    double frameTime = 1.0 / 60.0;
    /// Write log lines to the console / to `dataDir/hallpass.log`.
    bool consoleLog = false;
    bool fileLog = true;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The current engine; aborts when there is none (a programming error).
    static Engine& current();
    static Engine* tryCurrent();

    // ---- frame loop ----
    /// Runs one frame of `options().frameTime` real seconds.
    void step();
    /// Runs one frame of `realDt` real seconds.
    void step(double realDt);
    /// Runs n frames of the fixed clock.
    void frames(int n);
    /// Runs frames of the fixed clock until `realSeconds` of real time have passed.
    void advance(double realSeconds);
    /// True while step() runs (hooks, sequences); false between frames.
    bool inFrame() const { return inFrame_; }
    /// Runs the end-of-frame removals now (between frames: after a script command or a test action).
    void flushPending();
    /// Asks the engine to pause (or resume) the whole application from the start of the next frame.
    void setApplicationPaused(bool paused) { pauseRequested_ = paused; }
    /// True while the application is paused (frames run no game code).
    bool applicationPaused() const { return paused_; }

    const EngineOptions& options() const { return options_; }
    TimeState& time() { return time_; }
    SequenceScheduler& sequences() { return sequences_; }
    SceneSystem& scenes() { return *scenes_; }
    ResourceCache& resources() { return *resources_; }
    InputState& input() { return *input_; }
    PrefsStore& prefs() { return *prefs_; }
    AppServices& app() { return *app_; }
    /// Log lines captured since the engine started.
    CaptureSink& capturedLog() { return *capture_; }
    /// Folder holding content/ and resources/.
    const std::string& root() const { return root_; }
    const std::string& dataDir() const { return dataDir_; }

    /// Adds a system (kept for the engine's life) and returns it.
    template <class S>
    S& addSystem(std::unique_ptr<S> s) {
        S& r = *s;
        systemIndex_[typeid(S)] = s.get();
        systemsByInfo_.emplace_back(&typeid(S), s.get());
        systems_.push_back(std::move(s));
        return r;
    }
    /// Tells every system that scenes were loaded or unloaded (the scene system calls it).
    void notifyScenesChanged() {
        for (auto& s : systems_) s->scenesChanged();
    }
    template <class S>
    S* system() const {
        // Asked for several times per agent and frame: a short scan by the address of the type's
        // type_info first (no hashing of its name), the index by type for one seen under another address.
        for (const auto& [info, s] : systemsByInfo_)
            if (info == &typeid(S)) return static_cast<S*>(s);
        auto it = systemIndex_.find(typeid(S));
        return it == systemIndex_.end() ? nullptr : static_cast<S*>(it->second);
    }

    /// Registers a callback run once per frame at the end of step() (tools and the window use it).
    void onFrameEnd(std::function<void()> fn) { frameEndCallbacks_.push_back(std::move(fn)); }

    // ---- objects (used by GameObject, Scene and the loaders) ----
    /// Creates an object in `sceneHandle`. Asset objects never get hooks.
    GameObject& createObject(std::string name, int sceneHandle, bool asset);
    /// Registers a component just attached to `owner`, running Awake/OnEnable when due.
    void attachComponent(GameObject& owner, Component& c);
    /// Runs Awake/OnEnable for objects created while hooks were held back (loads, Instantiate).
    void activateCreated(const std::vector<GameObject*>& created);
    /// While held, new objects and components get no hooks until activateCreated (nestable).
    void holdHooks() { ++holdHooks_; }
    void releaseHooks() { --holdHooks_; }
    bool hooksHeld() const { return holdHooks_ > 0; }

    void destroy(Object* o, float delay);
    /// Removes an object and its hierarchy now (OnDisable/OnDestroy, then deletion). Not during a hook
    /// pass over components; scene unloads call it at the end of the frame.
    void destroyNow(GameObject& o);
    /// Updates active-in-hierarchy below `o` after its own flag or parent changed, with the hooks.
    void refreshActive(GameObject& o);

    /// Live objects in creation order (entries may be null between removals).
    const std::vector<GameObject*>& objects() const { return objects_; }
    /// Live components in creation order (entries may be null between removals).
    const std::vector<Component*>& components() const { return components_; }
    /// The live (not yet removed) components that are a T, in creation order; entries may be null
    /// between removals and the next end of frame. Built on first use by one walk over every component,
    /// then kept up to date as components are attached and removed. Main thread only; other threads
    /// may read a list that already exists while the main thread does not change the scene.
    template <class T>
    const std::vector<Component*>& componentsOfType() {
        return typeList(detail::typeSlot<T>(), [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
    }
    /// Calls a hook inside a guard that logs exceptions; returns false when it threw.
    template <class Fn>
    static bool guarded(const char* what, const Component& c, Fn&& fn) {
        try {
            fn();
            return true;
        } catch (const std::exception& e) {
            logHookFailure(what, c, e.what());
        } catch (...) {
            logHookFailure(what, c, nullptr);
        }
        return false;
    }
    /// The log line of a hook that threw (`error` null when the exception is not a std::exception).
    static void logHookFailure(const char* what, const Component& c, const char* error);

    /// Frame number used to stamp new objects: the frame in progress, or between frames the last one
    /// run, so that an object starts and updates in the first frame that begins after its creation.
    uint64_t birthFrame() const { return time_.frameCount; }

private:
    void fixedSteps();
    void applyPauseRequest();
    void startPass();
    struct TypeList;
    template <class Fn>
    void updatePass(TypeList& list, uint8_t skipBit, Fn&& fn);
    void endOfFrame();
    void processDestroyQueue();
    void removeComponent(Component& c);
    void deleteObject(GameObject& o);
    void setActiveRecursive(GameObject& o, bool parentActive);
    void awakeAndEnable(GameObject& o);
    void deactivate(Component& c);
    // ---- per-type lists of live components ----
    struct TypeList {
        bool (*isA)(Component*) = nullptr;
        std::vector<Component*> members;  // creation order; null where a member was removed
        std::vector<uint64_t> serials;    // creation serial of each entry (for finding it again)
        size_t holes = 0;
    };
    const std::vector<Component*>& typeList(int slot, bool (*isA)(Component*));
    /// The lists a component of this dynamic type belongs to (decided once per type and list).
    const std::vector<TypeList*>& listsFor(Component& c);
    void listAdd(Component& c);
    void listRemove(Component& c);
    /// Leaves a null entry where `c` is in `l` (found by its creation serial).
    static void dropFrom(TypeList& l, const Component& c);
    static void compact(TypeList& l);
    void compactTypeLists();
    /// Flags an object, its descendants and all their components as being destroyed; returns them,
    /// parents first.
    std::vector<GameObject*> markForDestruction(GameObject& root);

    EngineOptions options_;
    std::string root_;
    std::string dataDir_;
    bool ownsDataDir_ = false;
    TimeState time_;
    SequenceScheduler sequences_;
    bool inFrame_ = false;
    bool paused_ = false;
    bool pauseRequested_ = false;
    int holdHooks_ = 0;

    std::vector<std::unique_ptr<GameObject>> owned_;  // every object, engine-owned
    std::vector<GameObject*> objects_;                // creation order (null holes until compaction)
    std::vector<Component*> components_;              // creation order (null holes until compaction)
    std::vector<Component*> unstarted_;               // awaiting Start
    struct PendingDestroy {
        ObjectId id;
        double at;  // scaled time at which it is due
    };
    std::vector<PendingDestroy> destroyQueue_;
    bool holes_ = false;
    uint64_t nextSerial_ = 1;                           // creation serial of the next attached component
    std::vector<std::unique_ptr<TypeList>> typeLists_;  // by type slot; null = not asked for yet
    std::vector<TypeList*> liveTypeLists_;              // the lists built so far
    std::unordered_map<const std::type_info*, std::vector<TypeList*>> membership_;
    // The components each per-frame pass calls, in creation order (FixedUpdate, Update, LateUpdate,
    // OnGUI): every attached component starts in all four, and leaves a list when the pass finds that
    // its type does not override that hook, or when it is removed. Holes are closed at the end of the
    // frame, so a pass visits only components that may have the hook and does not read the others.
    enum HookPass { kFixedUpdatePass, kUpdatePass, kLateUpdatePass, kGuiPass, kHookPasses };
    TypeList hookLists_[kHookPasses];

    std::shared_ptr<CaptureSink> capture_;
    std::shared_ptr<class LogSink> fileSink_;
    std::shared_ptr<class LogSink> consoleSink_;
    std::unique_ptr<SceneSystem> scenes_;
    std::unique_ptr<ResourceCache> resources_;
    std::unique_ptr<InputState> input_;
    std::unique_ptr<PrefsStore> prefs_;
    std::unique_ptr<AppServices> app_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::unordered_map<std::type_index, EngineSystem*> systemIndex_;
    std::vector<std::pair<const std::type_info*, EngineSystem*>> systemsByInfo_;
    std::vector<std::function<void()>> frameEndCallbacks_;
    Engine* previous_ = nullptr;
};

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    const std::vector<Component*>& list = Engine::current().componentsOfType<T>();
    out.reserve(list.size());
    for (Component* c : list) {
        if (!c || c->pendingDestroy()) continue;
        if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
        out.push_back(static_cast<T*>(c));
    }
    return out;
}

template <class T>
T* FindObjectOfType(bool includeInactive) {
    for (Component* c : Engine::current().componentsOfType<T>()) {
        if (!c || c->pendingDestroy()) continue;
        if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
        return static_cast<T*>(c);
    }
    return nullptr;
}

}  // namespace hp
