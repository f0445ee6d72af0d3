/*
 * Runs the main loop and owns the objects, components, services and systems that live in it. The
 * constructor sets up logging, storage and services and then the registered systems; each step
 * moves the clocks and runs fixed steps, Start, Update, sequences, animation and LateUpdate in
 * that order. Destruction is queued and normally carried out at the end of the frame. Removed
 * entries leave null holes in the lists, so passes that walk by index keep their place until
 * flushPending closes the holes. Hooks can add, hide or destroy objects, which is why much of the
 * code works by index and by id.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <random>

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Random.h"

#ifndef HP_SOURCE_ROOT
// The fallback is empty, which leaves the engine without a root folder unless the options or the
// environment name one.
#define HP_SOURCE_ROOT ""
#endif

namespace hp {

namespace fs = std::filesystem;

namespace {
// The engine in charge now. Engines may nest, and each one remembers the one it replaced.
Engine* g_current = nullptr;

struct FactoryEntry {
    SystemFactory factory;
    int order;
};
// A function-local static is built at its first use, so factories registered by static
// initialisers of other source files find it whatever their order.
std::vector<FactoryEntry>& factories() {
    static std::vector<FactoryEntry> f;
    return f;
}

// The options win over the HALLPASS_ROOT variable, and that wins over the compiled-in path. A
// variable set to nothing counts as unset.
std::string findRoot(const std::string& given) {
    if (!given.empty()) return given;
    if (const char* env = std::getenv("HALLPASS_ROOT"); env && *env) return env;
    return HP_SOURCE_ROOT;
}

std::string makeTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "hallpass-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return (fs::temp_directory_path() / "hallpass-data").string();
    return std::string(buf.data());
}
}  // namespace

// Returns 0, then 1, then 2 and so on. The counter is atomic, so two threads do not get the same
// slot.
int detail::nextTypeSlot() {
    static std::atomic<int> next{0};
    return next.fetch_add(1);
}

bool registerSystemFactory(SystemFactory factory, int order) {
    factories().push_back({factory, order});
    return true;
}

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
    // Done before anything is built, so code called from this constructor finds this engine
    // through current().
    previous_ = g_current;
    g_current = this;

    root_ = findRoot(options_.root);
    if (options_.dataDir.empty()) {
        dataDir_ = makeTempDir();
        ownsDataDir_ = true;
    } else {
        dataDir_ = options_.dataDir;
        std::error_code ec;
        fs::create_directories(dataDir_, ec);
    }

    capture_ = std::make_shared<CaptureSink>();
    log::addSink(capture_);
    if (options_.consoleLog) {
        consoleSink_ = std::make_shared<ConsoleSink>();
        log::addSink(consoleSink_);
    }
    if (options_.fileLog) {
        auto fileSink = std::make_shared<FileSink>(dataDir_ + "/hallpass.log");
        // A log file that cannot be opened is left out and does not stop the start.
        if (fileSink->isOpen()) {
            fileSink_ = fileSink;
            log::addSink(fileSink_);
        }
    }

    // A given seed makes the random sequence repeatable; without one the seed comes from the
    // system.
    Random::InitState(options_.seed ? *options_.seed : std::random_device{}());

    prefs_ = std::make_unique<PrefsStore>(dataDir_);
    PrefsStore::setCurrent(prefs_.get());
    AppConfig appConfig;
    appConfig.headless = options_.headless;
    appConfig.dataPath = root_;
    appConfig.persistentDataPath = dataDir_;
    app_ = std::make_unique<AppServices>(appConfig);
    AppServices::setCurrent(app_.get());
    input_ = std::make_unique<InputState>();
    InputState::setCurrent(input_.get());

    scenes_ = std::make_unique<SceneSystem>(*this);
    if (!root_.empty() && fs::exists(fs::path(root_) / "content" / "build.json")) {
        scenes_->loadBuildList(root_ + "/content");
    }
    resources_ = std::make_unique<ResourceCache>(*this);
    auto list = factories();
    // Sorts a copy of the registrations. Systems with equal order keep the order in which they
    // were registered, and the per-frame loops over systems_ follow the result.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.order < b.order; });
    for (auto& f : list) {
        std::unique_ptr<EngineSystem> s = f.factory(*this);
        // Applied to a reference, typeid yields the concrete class, so a system is indexed under
        // its own type and not under EngineSystem.
        EngineSystem& ref = *s;
        systemIndex_[typeid(ref)] = s.get();
        systemsByInfo_.emplace_back(&typeid(ref), s.get());
        systems_.push_back(std::move(s));
    }
}

// Components go first, then the systems, then the services, because hooks can still use the
// services and each removal is reported to the systems.
Engine::~Engine() {
    g_current = this;  // hooks run during shutdown see this engine
    for (Component* c : components_) {
        if (c && c->awoken_ && !c->asset_) guarded("OnApplicationQuit", *c, [&] { c->OnApplicationQuit(); });
    }
    sequences_.clear();
    inFrame_ = true;  // scene teardown behaves as an end of frame
    scenes_->shutdown();
    processDestroyQueue();
    // Whatever is left (templates held as assets, objects of unknown scenes) goes now.
    for (GameObject* o : objects_) {
        if (o && !o->transform().parent() && !o->isAsset()) destroyNow(*o);
    }
    resources_.reset();
    // Roots are enough, since destroyNow takes the whole hierarchy; the slots of its children
    // become null and are skipped.
    for (auto& up : owned_) {
        if (up && !up->transform().parent()) destroyNow(*up);
    }
    owned_.clear();
    objects_.clear();
    components_.clear();
    for (TypeList& l : hookLists_) l = TypeList{};
    membership_.clear();
    liveTypeLists_.clear();
    typeLists_.clear();
    sequences_.clear();
    systems_.clear();
    systemIndex_.clear();
    systemsByInfo_.clear();
    scenes_.reset();
    // The statics are cleared before the objects behind them are freed.
    InputState::setCurrent(nullptr);
    AppServices::setCurrent(nullptr);
    PrefsStore::setCurrent(nullptr);
    input_.reset();
    app_.reset();
    prefs_.reset();
    if (fileSink_) log::removeSink(*fileSink_);
    if (consoleSink_) log::removeSink(*consoleSink_);
    log::removeSink(*capture_);
    // A folder made by the engine goes with it; one given in the options is kept.
    if (ownsDataDir_) {
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }
    // Hands control back to the engine that was current before, along with its services, so nested
    // engines have to end in reverse order of their creation.
    g_current = previous_;
    if (g_current) {
        PrefsStore::setCurrent(&g_current->prefs());
        AppServices::setCurrent(&g_current->app());
        InputState::setCurrent(&g_current->input());
    }
}

// Ends the program when there is no engine; code that can do without one asks tryCurrent and tests
// for null.
Engine& Engine::current() {
    if (!g_current) {
        std::fprintf(stderr, "[error] no engine is running\n");
        std::abort();
    }
    return *g_current;
}

Engine* Engine::tryCurrent() {
    return g_current;
}

void Engine::logHookFailure(const char* what, const Component& c, const char* error) {
    if (error)
        log::Error("{} of {} on '{}' failed: {}", what, reflect::typeOf(c)->name, c.name(), error);
    else
        log::Error("{} of {} on '{}' failed", what, reflect::typeOf(c)->name, c.name());
}

// ---- frame ----

void Engine::step() {
    step(options_.frameTime);
}

void Engine::frames(int n) {
    for (int i = 0; i < n; ++i) step();
}

void Engine::advance(double realSeconds) {
    // The margin absorbs rounding. Ten frames of 0.1 s add up to just under 1 s in double
    // arithmetic, and without it advancing by 1 s would run an eleventh.
    double end = time_.unscaledTime + realSeconds - 1e-9;
    while (time_.unscaledTime < end) step();
}

// A type without an override shows itself at its first call, where the default hook sets its bit
// in noHooks_; the next pass then empties the component's entry in that list. The serial stays in
// place, so the binary search in dropFrom still works.
template <class Fn>
void Engine::updatePass(TypeList& list, uint8_t skipBit, Fn&& fn) {
    // Components attached by a hook are appended and seen by this pass (they are not started yet, so
    // they are skipped); the list is read by index because appending may move it.
    for (size_t i = 0; i < list.members.size(); ++i) {
        Component* c = list.members[i];
        if (!c) continue;
        if (c->noHooks_ & skipBit) {
            list.members[i] = nullptr;  // its type does not have this hook: never visited again
            ++list.holes;
            continue;
        }
        if (!c->started_ || !c->enabled_ || c->pendingDestroy_ || !c->owner_->activeInHierarchy_) continue;
        // A failing hook is logged and the pass goes on with the next component.
        try {
            fn(*c);
        } catch (const std::exception& e) {
            log::Error("hook of {} on '{}' failed: {}", reflect::typeOf(*c)->name, c->name(), e.what());
        } catch (...) {
            log::Error("hook of {} on '{}' failed", reflect::typeOf(*c)->name, c->name());
        }
    }
}

void Engine::step(double realDt) {
    if (realDt < 0.0) realDt = 0.0;
    // The engine that was current before the call is put back at the end, on the paused path too.
    Engine* prev = g_current;
    g_current = this;
    inFrame_ = true;
    ++time_.frameCount;
    time_.unscaledDeltaTime = static_cast<float>(realDt);
    time_.unscaledTime += realDt;

    // A paused application: the platform's services run, the game does not.
    applyPauseRequest();
    if (paused_) {
        // Game time stands still here, while real time and the frame count were already moved on
        // above.
        time_.deltaTime = 0.0f;
        sequences_.frame = time_.frameCount;
        sequences_.realtime = time_.unscaledTime;
        for (auto& s : systems_) s->whilePaused();
        // A system may have asked to resume in whilePaused; the frame then continues as a normal
        // one.
        applyPauseRequest();
        if (paused_) {
            input_->beginFrame(static_cast<float>(realDt));  // what the player pressed meanwhile is dropped
            inFrame_ = false;
            g_current = prev ? prev : this;
            return;
        }
    }

    // The cap applies before the scale: with a maximum of 0.25 s and a time scale of 2, a 1 s
    // hitch moves game time by 0.5 s.
    double scaled = std::min(realDt, static_cast<double>(time_.maximumDeltaTime)) * time_.timeScale;
    time_.deltaTime = static_cast<float>(scaled);
    time_.time += scaled;
    sequences_.frame = time_.frameCount;
    sequences_.time = time_.time;
    sequences_.realtime = time_.unscaledTime;

    // 1. fixed steps
    fixedSteps();

    // 2. input, Start, Update
    input_->beginFrame(static_cast<float>(realDt));
    for (auto& s : systems_) s->beforeUpdate();
    // Start comes just before Update, so a component started here can get its first Update in the
    // same frame.
    startPass();
    updatePass(hookLists_[kUpdatePass], Component::kNoUpdate, [](Component& c) { c.Update(); });

    // 3. frame waits
    sequences_.resumeFrameWaits(time_.frameCount, time_.time, time_.unscaledTime);

    // 4. animation
    for (auto& s : systems_) s->animate(time_.deltaTime);

    // 5. LateUpdate, interface, render
    for (auto& s : systems_) s->beforeLateUpdate();
    updatePass(hookLists_[kLateUpdatePass], Component::kNoLateUpdate, [](Component& c) { c.LateUpdate(); });
    for (auto& s : systems_) s->afterLateUpdate();
    updatePass(hookLists_[kGuiPass], Component::kNoOnGUI, [](Component& c) { c.OnGUI(); });
    for (auto& s : systems_) s->gui();
    if (!options_.headless)
        for (auto& s : systems_) s->render();

    // 6. end of frame
    endOfFrame();
    inFrame_ = false;
    g_current = prev ? prev : this;
}

// Turns a request into the actual state and tells awoken, enabled components on active objects.
// The state is set before the hooks run, and a new request made by a hook waits for the next call.
void Engine::applyPauseRequest() {
    if (pauseRequested_ == paused_) return;
    paused_ = pauseRequested_;
    log::Info(paused_ ? "application paused" : "application resumed");
    // Goes by index, as a hook may attach components and so move the list.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (!c || !c->awoken_ || c->asset_ || c->pendingDestroy_ || !c->enabled_ ||
            !c->owner_->activeInHierarchy_)
            continue;
        guarded("OnApplicationPause", *c, [&] { c->OnApplicationPause(paused_); });
    }
}

// Catches fixed time up with game time and carries the rest over. With 0.02 s steps and game time
// at 0.05 s it runs two, up to 0.04 s, and the remaining 0.01 s counts towards the next frame. A
// short frame may run none.
void Engine::fixedSteps() {
    // Lets a step through when rounding puts its end a hair after the current time.
    const double eps = 1e-9;
    while (time_.fixedTime + time_.fixedDeltaTime <= time_.time + eps) {
        time_.fixedTime += time_.fixedDeltaTime;
        ++time_.fixedStepCount;
        time_.inFixedStep = true;
        for (auto& s : systems_) s->beforeFixedUpdate();
        updatePass(hookLists_[kFixedUpdatePass], Component::kNoFixedUpdate,
                   [](Component& c) { c.FixedUpdate(); });
        for (auto& s : systems_) s->fixedStep(time_.fixedDeltaTime);
        time_.inFixedStep = false;
        sequences_.resumeFixedWaits(time_.fixedStepCount);
    }
}

void Engine::startPass() {
    std::vector<Component*> pending;
    // The list is taken out first, so components attached by a Start land in the emptied
    // unstarted_ and are left for a later pass.
    pending.swap(unstarted_);
    for (size_t i = 0; i < pending.size(); ++i) {
        Component* c = pending[i];
        if (c->pendingDestroy_) {
            unstarted_.push_back(c);  // removed with its owner at the end of the frame
            continue;
        }
        // A component born in this frame waits for a later one; a disabled or hidden one stays in
        // the list until it can start.
        if (c->bornFrame_ < time_.frameCount && c->enabled_ && c->owner_->activeInHierarchy_) {
            // Set before the hook, so a Start that fails is not tried again.
            c->started_ = true;
            guarded("Start", *c, [&] { c->Start(); });
        } else {
            unstarted_.push_back(c);
        }
    }
}

// Queued destruction runs after each stage that may add to it: the resumed sequences, then the
// scenes, then once more in flushPending. The systems and the callbacks come after the holes are
// closed.
void Engine::endOfFrame() {
    sequences_.resumeEndOfFrame(time_.frameCount);
    processDestroyQueue();
    scenes_->endOfFrame();
    processDestroyQueue();
    sequences_.compact();
    flushPending();
    debug::expire(static_cast<float>(time_.time));
    for (auto& s : systems_) s->endOfFrame();
    for (auto& fn : frameEndCallbacks_) fn();
}

void Engine::flushPending() {
    processDestroyQueue();
    // These lists also get holes from updatePass, which does not set holes_, so they are compacted
    // before the early return.
    for (TypeList& l : hookLists_) compact(l);
    if (!holes_) return;
    // Compact the creation-order lists (never during a pass: only here and between frames).
    size_t w = 0;
    // Keeps the order and renumbers the slots: A, null, C becomes A, C, and the slot of C changes
    // from 2 to 1.
    for (size_t r = 0; r < owned_.size(); ++r) {
        if (!owned_[r]) continue;
        if (w != r) owned_[w] = std::move(owned_[r]);
        owned_[w]->engineSlot_ = w;
        ++w;
    }
    owned_.resize(w);
    // objects_ mirrors owned_ slot for slot, so it is rebuilt from it.
    objects_.resize(w);
    for (size_t i = 0; i < w; ++i) objects_[i] = owned_[i].get();
    w = 0;
    for (size_t r = 0; r < components_.size(); ++r) {
        if (!components_[r]) continue;
        components_[w] = components_[r];
        components_[w]->engineSlot_ = w;
        ++w;
    }
    components_.resize(w);
    compactTypeLists();
    holes_ = false;
}

// ---- per-type lists ----
//
// FindObjectsOfType<T> used to walk every component and test each one; the engine now keeps, for every
// type that has been asked for, the list of live components that are a T. A list is built on first
// use by one walk over all components (in creation order), and every component attached later is
// appended to the lists its dynamic type belongs to (decided once per dynamic type and list), so a
// list stays in creation order. A removed component leaves a null entry, found again by its creation
// serial, and the holes are closed at the end of the frame with the engine's own lists. Whether a
// member is active or being destroyed is read when the list is used: activation changes need no
// bookkeeping here.

const std::vector<Component*>& Engine::typeList(int slot, bool (*isA)(Component*)) {
    // Slots may be asked for in any order; gaps stay null until their type is first used.
    auto index = static_cast<size_t>(slot);
    if (index < typeLists_.size() && typeLists_[index]) return typeLists_[index]->members;
    if (index >= typeLists_.size()) typeLists_.resize(index + 1);
    auto list = std::make_unique<TypeList>();
    list->isA = isA;
    for (Component* c : components_) {
        if (!c || !isA(c)) continue;
        list->members.push_back(c);
        list->serials.push_back(c->creationSerial_);
    }
    // The list sits on the heap behind a unique_ptr, so this pointer still holds when typeLists_
    // grows.
    TypeList* raw = list.get();
    typeLists_[index] = std::move(list);
    liveTypeLists_.push_back(raw);
    membership_.clear();  // what was decided so far knows nothing of the new list
    return raw->members;
}

const std::vector<Engine::TypeList*>& Engine::listsFor(Component& c) {
    const std::type_info* type = &typeid(c);
    auto it = membership_.find(type);
    if (it != membership_.end()) return it->second;
    std::vector<TypeList*> lists;
    for (TypeList* l : liveTypeLists_)
        if (l->isA(&c)) lists.push_back(l);
    return membership_.emplace(type, std::move(lists)).first->second;
}

void Engine::listAdd(Component& c) {
    if (liveTypeLists_.empty()) return;
    for (TypeList* l : listsFor(c)) {
        l->members.push_back(&c);
        l->serials.push_back(c.creationSerial_);
    }
}

// Serials rise along the list, so a binary search finds the entry: 7 in 3, 7, 9 gives index 1. The
// member is compared as well, because updatePass may have emptied it already and the same hole
// must not be counted twice.
void Engine::dropFrom(TypeList& l, const Component& c) {
    auto at = std::lower_bound(l.serials.begin(), l.serials.end(), c.creationSerial_);
    if (at == l.serials.end() || *at != c.creationSerial_) return;
    auto i = static_cast<size_t>(at - l.serials.begin());
    if (l.members[i] == &c) {
        l.members[i] = nullptr;
        ++l.holes;
    }
}

// Needs the component whole, since listsFor reads its dynamic type. Serial 0 marks it as detached
// and makes a second call do nothing.
void Engine::listRemove(Component& c) {
    if (c.creationSerial_ == 0) return;
    for (TypeList& l : hookLists_) dropFrom(l, c);
    if (!liveTypeLists_.empty())
        for (TypeList* l : listsFor(c)) dropFrom(*l, c);
    c.creationSerial_ = 0;
}

// Members and serials move together, so an index means the same component in both.
void Engine::compact(TypeList& l) {
    if (l.holes == 0) return;
    size_t w = 0;
    for (size_t r = 0; r < l.members.size(); ++r) {
        if (!l.members[r]) continue;
        l.members[w] = l.members[r];
        l.serials[w] = l.serials[r];
        ++w;
    }
    l.members.resize(w);
    l.serials.resize(w);
    l.holes = 0;
}

void Engine::compactTypeLists() {
    for (TypeList* l : liveTypeLists_) compact(*l);
}

// ---- objects ----

GameObject& Engine::createObject(std::string name, int sceneHandle, bool asset) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject& o = *owned;
    o.asset_ = asset;
    o.sceneHandle_ = sceneHandle;
    o.engineSlot_ = owned_.size();
    owned_.push_back(std::move(owned));
    objects_.push_back(&o);
    auto t = std::make_unique<Transform>();
    o.transform_ = t.get();
    o.components_.push_back(std::move(t));
    // The new object has no parent yet, so its own flag decides. Templates and objects made while
    // hooks are held start inactive.
    o.activeInHierarchy_ = !asset && !hooksHeld() && o.activeSelf_;
    attachComponent(o, *o.transform_);
    return o;
}

void Engine::attachComponent(GameObject& owner, Component& c) {
    c.owner_ = &owner;
    c.bornFrame_ = birthFrame();
    c.asset_ = owner.asset_;
    // Template parts stop here: they get no serial, no list entry and no hooks.
    if (c.asset_) return;
    c.engineSlot_ = components_.size();
    c.creationSerial_ = nextSerial_++;
    components_.push_back(&c);
    // A new component joins all the hook lists; updatePass later drops it from those its type has
    // no use for.
    for (TypeList& l : hookLists_) {
        l.members.push_back(&c);
        l.serials.push_back(c.creationSerial_);
    }
    listAdd(c);
    unstarted_.push_back(&c);
    if (!hooksHeld() && owner.activeInHierarchy_ && !owner.pendingDestroy_) {
        // The flags are set before their hooks, so a hook that switches the component off and on
        // again does not cause a second Awake or a surplus OnEnable.
        c.awoken_ = true;
        guarded("Awake", c, [&] { c.Awake(); });
        if (c.enabled_ && !c.enableCalled_ && owner.activeInHierarchy_) {
            c.enableCalled_ = true;
            guarded("OnEnable", c, [&] { c.OnEnable(); });
        }
    }
}

void Engine::awakeAndEnable(GameObject& o) {
    // Walks by index, as a hook may add components to this object.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        // An earlier hook may have hidden or destroyed the object; the remaining components are
        // then left alone.
        if (!o.activeInHierarchy_ || o.pendingDestroy_) return;
        if (c->pendingDestroy_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            guarded("Awake", *c, [&] { c->Awake(); });
        }
        if (c->enabled_ && !c->enableCalled_ && o.activeInHierarchy_ && !c->pendingDestroy_) {
            c->enableCalled_ = true;
            guarded("OnEnable", *c, [&] { c->OnEnable(); });
        }
    }
}

void Engine::activateCreated(const std::vector<GameObject*>& created) {
    // Flags first for the whole batch (parents come before children), then the hooks in order.
    std::vector<ObjectId> ids;
    for (GameObject* o : created) {
        Transform* p = o->transform().parent();
        bool parentActive = p ? p->gameObject().activeInHierarchy_ : true;
        o->activeInHierarchy_ = o->activeSelf_ && parentActive && !o->asset_ && !o->pendingDestroy_;
        ids.push_back(o->id());
    }
    // An early hook may destroy an object later in the batch, which then no longer resolves.
    for (ObjectId id : ids) {
        auto* o = static_cast<GameObject*>(Object::resolve(id));
        if (o && o->activeInHierarchy_) awakeAndEnable(*o);
    }
}

void Engine::refreshActive(GameObject& o) {
    if (hooksHeld() || o.asset_) return;
    Transform* p = o.transform().parent();
    bool parentActive = p ? p->gameObject().activeInHierarchy_ : true;
    // Flags for the whole subtree first, then the hooks, so every hook sees the final state.
    std::vector<GameObject*> changed;
    std::vector<std::pair<GameObject*, bool>> stack{{&o, parentActive}};
    while (!stack.empty()) {
        auto [g, pa] = stack.back();
        stack.pop_back();
        bool now = g->activeSelf_ && pa && !g->pendingDestroy_;
        // An unchanged object ends the descent, because its children depend on its state and on
        // their own flags, which this call does not touch.
        if (now == g->activeInHierarchy_) continue;
        g->activeInHierarchy_ = now;
        changed.push_back(g);
        auto& kids = g->transform_->children_;
        // Pushed in reverse so the stack yields the first child first: a parent with children A
        // and B is handled as parent, A, B.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({&(*it)->gameObject(), now});
    }
    std::vector<ObjectId> ids;
    for (GameObject* g : changed) ids.push_back(g->id());
    for (ObjectId id : ids) {
        auto* g = static_cast<GameObject*>(Object::resolve(id));
        if (!g) continue;
        if (g->activeInHierarchy_) {
            awakeAndEnable(*g);
        } else {
            for (size_t i = 0; i < g->components_.size(); ++i) deactivate(*g->components_[i]);
        }
    }
}

// A component that did not get OnEnable gets no OnDisable. The flag is cleared before the hook, so
// a hook that leads back here does not run it twice.
void Engine::deactivate(Component& c) {
    // Hiding or removing a component's object ends its sequences; OnDisable runs once per OnEnable.
    for (auto& run : std::vector(c.sequences_)) sequences_.stop(*run);
    c.sequences_.clear();
    if (c.enableCalled_) {
        c.enableCalled_ = false;
        guarded("OnDisable", c, [&] { c.OnDisable(); });
    }
}

// Null and objects already marked are ignored, so a second request for a marked object adds
// nothing.
void Engine::destroy(Object* o, float delay) {
    if (!o || o->pendingDestroy_) return;
    if (auto* t = dynamic_cast<Transform*>(o)) {
        log::Error("a Transform cannot be destroyed on its own ('{}'); destroy its object", t->name());
        return;
    }
    if (delay > 0.0f) {
        // A delayed request marks nothing: the object stays in use until game time reaches the due
        // time, which is 12 for a delay of 2 at time 10. The delay follows the time scale and
        // stands still while the application is paused.
        destroyQueue_.push_back({o->id(), time_.time + delay});
        return;
    }
    // The whole hierarchy is marked now, which takes it out of the update passes for the rest of
    // the frame; the deletion itself waits for the queue.
    if (auto* g = dynamic_cast<GameObject*>(o)) {
        markForDestruction(*g);
    } else {
        o->pendingDestroy_ = true;
    }
    destroyQueue_.push_back({o->id(), time_.time});
}

// Each round takes the due entries out before acting on them, so requests made by hooks land in
// the new queue and are handled in the next round. After 64 rounds the rest stays queued, so hooks
// that keep destroying cannot hold up the frame forever.
void Engine::processDestroyQueue() {
    // Hooks run here may destroy more; keep going until nothing due is left.
    for (int guard = 0; guard < 64 && !destroyQueue_.empty(); ++guard) {
        std::vector<PendingDestroy> due, later;
        for (auto& p : destroyQueue_) (p.at <= time_.time + 1e-9 ? due : later).push_back(p);
        if (due.empty()) break;
        destroyQueue_ = std::move(later);
        for (auto& p : due) {
            // An object queued twice, or already deleted with its parent, no longer resolves and
            // is skipped.
            Object* o = Object::resolve(p.id);
            if (!o) continue;
            if (auto* g = dynamic_cast<GameObject*>(o)) {
                destroyNow(*g);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                removeComponent(*c);
            }
        }
    }
}

void Engine::removeComponent(Component& c) {
    GameObject& owner = *c.owner_;
    ObjectId cid = c.id();
    deactivate(c);
    if (c.awoken_ && Object::resolve(cid)) guarded("OnDestroy", c, [&] { c.OnDestroy(); });
    if (!Object::resolve(cid)) return;
    // The systems hear of the removal while the component still exists.
    for (auto& s : systems_) s->componentRemoved(c);
    if (!c.asset_) {
        // The entry becomes null and is not erased, so loops that walk components_ by index keep
        // their place.
        if (c.engineSlot_ < components_.size() && components_[c.engineSlot_] == &c)
            components_[c.engineSlot_] = nullptr;
        listRemove(c);
        unstarted_.erase(std::remove(unstarted_.begin(), unstarted_.end(), &c), unstarted_.end());
        holes_ = true;
    }
    auto& list = owner.components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &c) {
            auto keep = std::move(*it);  // delete after the list no longer refers to it
            list.erase(it);
            break;
        }
    }
}

// Components carry their own mark, because the update passes test the component and not its owner.
std::vector<GameObject*> Engine::markForDestruction(GameObject& root) {
    std::vector<GameObject*> all;
    root.collectHierarchy(all);
    for (GameObject* x : all) {
        x->pendingDestroy_ = true;
        for (auto& c : x->components_) c->pendingDestroy_ = true;
    }
    return all;
}

// OnDisable and OnDestroy run in two separate rounds over the hierarchy, so an OnDestroy meets
// neighbours that still exist but are already disabled.
void Engine::destroyNow(GameObject& root) {
    std::vector<GameObject*> all = markForDestruction(root);
    // Detach from the parent so the rest of the world no longer sees the hierarchy.
    if (Transform* p = root.transform_->parent_) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), root.transform_), sib.end());
        root.transform_->parent_ = nullptr;
    }
    // The rounds resolve these ids afresh, since a hook may have deleted an object in the
    // meantime.
    std::vector<ObjectId> ids;
    for (GameObject* x : all) ids.push_back(x->id());
    // OnDisable for everything that was enabled, then OnDestroy for everything that was awoken.
    for (ObjectId id : ids) {
        auto* g = static_cast<GameObject*>(Object::resolve(id));
        if (!g) continue;
        g->activeInHierarchy_ = false;
        for (size_t i = 0; i < g->components_.size(); ++i) deactivate(*g->components_[i]);
    }
    for (ObjectId id : ids) {
        auto* g = static_cast<GameObject*>(Object::resolve(id));
        if (!g) continue;
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (c->awoken_) {
                c->awoken_ = false;  // OnDestroy once
                guarded("OnDestroy", *c, [&] { c->OnDestroy(); });
            }
        }
    }
    // Delete children before parents.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        auto* g = static_cast<GameObject*>(Object::resolve(*it));
        if (g) deleteObject(*g);
    }
}

// Frees one object and its components without calling their hooks, which destroyNow has done
// before.
void Engine::deleteObject(GameObject& o) {
    for (auto& c : o.components_) {
        for (auto& s : systems_) s->componentRemoved(*c);
        if (!c->asset_) {
            if (c->engineSlot_ < components_.size() && components_[c->engineSlot_] == c.get())
                components_[c->engineSlot_] = nullptr;
            listRemove(*c);
            // A started component has already left unstarted_, which saves the search.
            if (!c->started_)
                unstarted_.erase(std::remove(unstarted_.begin(), unstarted_.end(), c.get()),
                                 unstarted_.end());
        }
    }
    Transform& t = *o.transform_;
    if (t.parent_) {
        auto& sib = t.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &t), sib.end());
        t.parent_ = nullptr;
    }
    // Children still attached become roots and keep no pointer to the freed parent.
    for (Transform* c : t.children_) c->parent_ = nullptr;
    t.children_.clear();
    size_t slot = o.engineSlot_;
    holes_ = true;
    // Resetting the owning pointer frees the object, so o must not be used after it. Both slots
    // stay behind as null holes until flushPending.
    if (slot < owned_.size() && owned_[slot].get() == &o) {
        objects_[slot] = nullptr;
        owned_[slot].reset();
    }
}

}  // namespace hp
