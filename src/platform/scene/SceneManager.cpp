#include "platform/scene/SceneManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonText.h"
#include "platform/core/Layers.h"
#include "platform/core/Transform.h"
#include "platform/scene/SceneFile.h"

namespace hp {

namespace fs = std::filesystem;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    Engine* e = Engine::tryCurrent();
    if (!e) return out;
    for (GameObject* o : e->objects()) {
        if (o && !o->pendingDestroy() && !o->isAsset() && !o->transform().parent() &&
            o->scene().handle() == handle_)
            out.push_back(o);
    }
    return out;
}

void AsyncOperation::onCompleted(std::function<void()> fn) {
    if (!s_) return;
    if (s_->isDone) {
        fn();
    } else {
        s_->completed.push_back(std::move(fn));
    }
}

SceneSystem::SceneSystem(Engine& engine) : engine_(engine) {
    survivors_ = &newScene("DontDestroyOnLoad");
    survivors_->loaded_ = true;
}

SceneSystem::~SceneSystem() = default;

Scene& SceneSystem::newScene(const std::string& name) {
    auto s = std::make_unique<Scene>();
    s->name_ = name;
    s->handle_ = nextHandle_++;
    s->buildIndex_ = buildIndexOf(name);
    scenes_.push_back(std::move(s));
    return *scenes_.back();
}

bool SceneSystem::loadBuildList(const std::string& contentDir) {
    std::string file = contentDir + "/build.json";
    std::ifstream in(file);
    if (!in) {
        log::Error("build list {} cannot be opened", file);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    nlohmann::json j = parseJsonText(text.str(), &why);
    if (j.is_discarded()) {
        log::Error("build list {} is not valid JSON: {}", file, why);
        return false;
    }
    if (!j.is_object()) {
        log::Error("build list {} is not a JSON object", file);
        return false;
    }
    std::vector<std::string> names;
    if (j.contains("scenes") && j["scenes"].is_array()) {
        for (auto& n : j["scenes"])
            if (n.is_string()) names.push_back(n.get<std::string>());
    }
    if (j.contains("layers") && j["layers"].is_object()) {
        for (auto it = j["layers"].begin(); it != j["layers"].end(); ++it) {
            try {
                if (it->is_string()) LayerMask::define(std::stoi(it.key()), it->get<std::string>());
            } catch (...) {
                log::Error("build list {}: bad layer index '{}'", file, it.key());
            }
        }
    }
    setBuildList(std::move(names), contentDir + "/scenes");
    return true;
}

void SceneSystem::setBuildList(std::vector<std::string> names, std::string scenesDir) {
    buildList_ = std::move(names);
    scenesDir_ = std::move(scenesDir);
}

int SceneSystem::buildIndexOf(const std::string& name) const {
    auto it = std::find(buildList_.begin(), buildList_.end(), name);
    return it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
}

std::string SceneSystem::fileOf(const std::string& name) const {
    return scenesDir_ + "/" + name + ".json";
}

Scene& SceneSystem::createScene(const std::string& name) {
    Scene& s = newScene(name);
    s.loaded_ = true;
    if (!active_) active_ = &s;
    return s;
}

Scene* SceneSystem::active() const {
    return active_ && active_->loaded_ ? active_ : nullptr;
}

bool SceneSystem::setActive(Scene& s) {
    if (!s.loaded_ || &s == survivors_) return false;
    active_ = &s;
    return true;
}

Scene* SceneSystem::byName(const std::string& name) const {
    for (auto& s : scenes_)
        if (s->loaded_ && s.get() != survivors_ && s->name_ == name) return s.get();
    return nullptr;
}

Scene* SceneSystem::byHandle(int handle) const {
    for (auto& s : scenes_)
        if (s->handle_ == handle) return s.get();
    return nullptr;
}

std::vector<Scene*> SceneSystem::loaded() const {
    std::vector<Scene*> out;
    for (auto& s : scenes_)
        if (s->loaded_ && s.get() != survivors_) out.push_back(s.get());
    return out;
}

void SceneSystem::moveToScene(GameObject& root, Scene& target) {
    if (root.transform().parent()) {
        log::Error("only root objects can move to another scene ('{}')", root.name());
        return;
    }
    std::vector<GameObject*> all;
    root.collectHierarchy(all);
    for (GameObject* o : all) o->sceneHandle_ = target.handle();
}

Scene* SceneSystem::load(const std::string& name, LoadSceneMode mode) {
    if (buildIndexOf(name) < 0) {
        log::Error("Scene '{}' couldn't be loaded because it is not in the build list", name);
        return nullptr;
    }
    if (engine_.inFrame()) {
        syncQueue_.push_back(Pending{Pending::Load, name, mode, 0, 0, nullptr});
        return nullptr;
    }
    return apply(name, mode);
}

AsyncOperation SceneSystem::loadAsync(const std::string& name, LoadSceneMode mode) {
    if (buildIndexOf(name) < 0) {
        log::Error("Scene '{}' couldn't be loaded because it is not in the build list", name);
        return {};
    }
    auto op = std::make_shared<AsyncOperationState>();
    asyncQueue_.push_back(
        Pending{Pending::Load, name, mode, engine_.time().frameCount, std::max(1, asyncLoadFrames), op});
    return AsyncOperation(op);
}

AsyncOperation SceneSystem::unloadAsync(const std::string& name) {
    bool known = byName(name) != nullptr;
    for (auto& p : asyncQueue_) known = known || (p.kind == Pending::Load && p.name == name);
    if (!known) {
        log::Error("Scene '{}' cannot be unloaded: it is not loaded", name);
        return {};
    }
    auto op = std::make_shared<AsyncOperationState>();
    asyncQueue_.push_back(
        Pending{Pending::Unload, name, LoadSceneMode::Additive, engine_.time().frameCount, 1, op});
    return AsyncOperation(op);
}

void SceneSystem::unloadNow(Scene& s) {
    if (!s.loaded_ || &s == survivors_) return;
    s.loaded_ = false;
    std::vector<ObjectId> roots;
    for (GameObject* o : engine_.objects()) {
        if (o && !o->isAsset() && !o->transform().parent() && o->sceneHandle_ == s.handle())
            roots.push_back(o->id());
    }
    for (ObjectId id : roots) {
        if (auto* o = static_cast<GameObject*>(Object::resolve(id))) engine_.destroyNow(*o);
    }
    if (active_ == &s) {
        active_ = nullptr;
        for (auto& other : scenes_)
            if (other->loaded_ && other.get() != survivors_) active_ = other.get();
    }
}

Scene* SceneSystem::apply(const std::string& name, LoadSceneMode mode) {
    if (mode == LoadSceneMode::Single) {
        for (Scene* s : loaded()) unloadNow(*s);
    }
    Scene& scene = newScene(name);
    scene.path_ = fileOf(name);
    scene.loaded_ = true;
    if (mode == LoadSceneMode::Single || !active()) active_ = &scene;
    LoadResult r = loadSceneFile(engine_, scene.path_, scene.handle());
    if (!r.ok) {
        for (auto& e : r.errors) log::Error("{}", e);
        log::Error("Scene '{}' failed to load", name);
        scene.loaded_ = false;
        if (active_ == &scene) {
            active_ = nullptr;
            for (auto& other : scenes_)
                if (other->loaded_ && other.get() != survivors_) active_ = other.get();
        }
        return nullptr;
    }
    engine_.notifyScenesChanged();
    return &scene;
}

void SceneSystem::endOfFrame() {
    auto sync = std::move(syncQueue_);
    syncQueue_.clear();
    for (auto& p : sync) apply(p.name, p.mode);

    // The head of the asynchronous queue advances one frame per frame; it completes on a later frame
    // than its request, then the next one starts advancing.
    uint64_t frame = engine_.time().frameCount;
    if (asyncQueue_.empty()) return;
    Pending& head = asyncQueue_.front();
    if (head.requestedFrame >= frame) return;
    --head.framesLeft;
    int total = head.kind == Pending::Load ? std::max(1, asyncLoadFrames) : 1;
    head.op->progress =
        std::min(0.9f, 0.9f * static_cast<float>(total - head.framesLeft) / static_cast<float>(total));
    if (head.framesLeft > 0) return;
    Pending p = std::move(head);
    asyncQueue_.erase(asyncQueue_.begin());
    if (p.kind == Pending::Load) {
        if (!apply(p.name, p.mode)) p.op->failed = true;
    } else {
        if (Scene* s = byName(p.name)) unloadNow(*s);
        engine_.notifyScenesChanged();
    }
    p.op->progress = 1.0f;
    p.op->isDone = true;
    auto callbacks = std::move(p.op->completed);
    for (auto& fn : callbacks) fn();
}

void SceneSystem::shutdown() {
    syncQueue_.clear();
    asyncQueue_.clear();
    for (Scene* s : loaded()) unloadNow(*s);
    // Survivors go too.
    std::vector<ObjectId> roots;
    for (GameObject* o : engine_.objects()) {
        if (o && !o->isAsset() && !o->transform().parent()) roots.push_back(o->id());
    }
    for (ObjectId id : roots) {
        if (auto* o = static_cast<GameObject*>(Object::resolve(id))) engine_.destroyNow(*o);
    }
}

// ---- facade ----

namespace {
SceneSystem& sys() {
    return Engine::current().scenes();
}
std::string nameAt(int buildIndex) {
    auto& list = sys().buildList();
    return buildIndex >= 0 && buildIndex < static_cast<int>(list.size()) ? list[buildIndex] : std::string();
}
}  // namespace

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    sys().load(name, mode);
}
void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    std::string n = nameAt(buildIndex);
    if (n.empty()) {
        log::Error("Scene with build index {} couldn't be loaded: no such index", buildIndex);
        return;
    }
    sys().load(n, mode);
}
AsyncOperation SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    return sys().loadAsync(name, mode);
}
AsyncOperation SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    std::string n = nameAt(buildIndex);
    if (n.empty()) {
        log::Error("Scene with build index {} couldn't be loaded: no such index", buildIndex);
        return {};
    }
    return sys().loadAsync(n, mode);
}
AsyncOperation SceneManager::UnloadSceneAsync(const std::string& name) {
    return sys().unloadAsync(name);
}
Scene* SceneManager::GetActiveScene() {
    return sys().active();
}
bool SceneManager::SetActiveScene(Scene& s) {
    return sys().setActive(s);
}
Scene* SceneManager::GetSceneByName(const std::string& name) {
    return sys().byName(name);
}
int SceneManager::sceneCount() {
    return static_cast<int>(sys().loaded().size());
}
Scene* SceneManager::GetSceneAt(int i) {
    auto l = sys().loaded();
    return i >= 0 && i < static_cast<int>(l.size()) ? l[i] : nullptr;
}
int SceneManager::sceneCountInBuildSettings() {
    return static_cast<int>(sys().buildList().size());
}
void SceneManager::MoveGameObjectToScene(GameObject& o, Scene& s) {
    sys().moveToScene(o, s);
}

}  // namespace hp
