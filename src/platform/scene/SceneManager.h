#pragma once
// Scenes at run time: the build list, loading as the only scene or added on top (synchronously or
// asynchronously), unloading, the active scene and the scene of objects that survive scene changes.
//
// Timing. A synchronous load requested between frames happens at once; requested during a frame it is
// applied at the end of that frame. Asynchronous loads and unloads are queued and complete in the order
// requested, each at the end of a later frame than its request (a load spends `asyncLoadFrames` frames
// in progress, an unload one frame), so an unload requested before a load completes first. A load as
// the only scene destroys every loaded scene except the one of surviving objects; the new scene
// becomes the active one. Objects of a loaded scene get Awake/OnEnable when it is applied and Start in
// the next frame.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hp {

class Engine;
class GameObject;

enum class LoadSceneMode { Single, Additive };

class Scene {
public:
    const std::string& name() const { return name_; }
    /// File the scene was read from (empty for scenes created at run time).
    const std::string& path() const { return path_; }
    /// Index in the build list, or -1.
    int buildIndex() const { return buildIndex_; }
    int handle() const { return handle_; }
    bool isLoaded() const { return loaded_; }
    /// Objects of this scene without a parent, in creation order.
    std::vector<GameObject*> GetRootGameObjects() const;
    size_t rootCount() const { return GetRootGameObjects().size(); }

private:
    friend class SceneSystem;
    std::string name_, path_;
    int buildIndex_ = -1;
    int handle_ = 0;
    bool loaded_ = false;
};

struct AsyncOperationState {
    float progress = 0.0f;
    bool isDone = false;
    bool failed = false;
    std::vector<std::function<void()>> completed;
};

/// Handle of an asynchronous scene operation; empty when the request was refused.
class AsyncOperation {
public:
    AsyncOperation() = default;
    explicit AsyncOperation(std::shared_ptr<AsyncOperationState> s) : s_(std::move(s)) {}
    /// 0..1; 1 once done.
    float progress() const { return s_ ? s_->progress : 0.0f; }
    bool isDone() const { return s_ && s_->isDone; }
    explicit operator bool() const { return static_cast<bool>(s_); }
    /// Calls fn when the operation completes (at once when it already has).
    void onCompleted(std::function<void()> fn);

private:
    std::shared_ptr<AsyncOperationState> s_;
};

/// Per-engine scene state (reached through the SceneManager facade).
class SceneSystem {
public:
    explicit SceneSystem(Engine& engine);
    ~SceneSystem();

    /// Reads the build list `content/build.json` ({"scenes": ["Name", ...]}, files content/scenes/Name.json).
    bool loadBuildList(const std::string& contentDir);
    void setBuildList(std::vector<std::string> names, std::string scenesDir);
    const std::vector<std::string>& buildList() const { return buildList_; }
    /// Build index of a scene name, or -1.
    int buildIndexOf(const std::string& name) const;
    /// File of a build-list scene.
    std::string fileOf(const std::string& name) const;

    Scene* load(const std::string& name, LoadSceneMode mode);
    AsyncOperation loadAsync(const std::string& name, LoadSceneMode mode);
    AsyncOperation unloadAsync(const std::string& name);
    /// An empty scene created at run time, added to the loaded scenes.
    Scene& createScene(const std::string& name);

    Scene* active() const;
    bool setActive(Scene& s);
    /// A loaded scene by name (the first one when several share it), or nullptr.
    Scene* byName(const std::string& name) const;
    Scene* byHandle(int handle) const;
    /// Loaded scenes in load order, excluding the scene of surviving objects.
    std::vector<Scene*> loaded() const;
    /// Calls `fn(Scene&)` for each of loaded(), without building the list.
    template <class Fn>
    void forEachLoaded(Fn&& fn) const {
        for (const auto& s : scenes_)
            if (s->loaded_ && s.get() != survivors_) fn(*s);
    }
    /// The scene that holds objects surviving scene changes ("DontDestroyOnLoad").
    Scene& survivors() { return *survivors_; }
    /// Moves a root object (and its hierarchy) to another loaded scene.
    void moveToScene(GameObject& root, Scene& target);

    /// Frames an asynchronous load stays in progress before it completes (>= 1).
    int asyncLoadFrames = 2;

    /// End of frame: applies due synchronous loads and advances the asynchronous queue.
    void endOfFrame();
    /// Destroys every scene (engine shutdown).
    void shutdown();

private:
    struct Pending {
        enum Kind { Load, Unload } kind;
        std::string name;
        LoadSceneMode mode = LoadSceneMode::Single;
        uint64_t requestedFrame = 0;
        int framesLeft = 1;
        std::shared_ptr<AsyncOperationState> op;
    };
    Scene* apply(const std::string& name, LoadSceneMode mode);
    void unloadNow(Scene& s);
    Scene& newScene(const std::string& name);

    Engine& engine_;
    std::vector<std::unique_ptr<Scene>> scenes_;  // every scene record (loaded or not)
    Scene* survivors_ = nullptr;
    Scene* active_ = nullptr;
    int nextHandle_ = 1;
    std::vector<std::string> buildList_;
    std::string scenesDir_;
    std::vector<Pending> syncQueue_;
    std::vector<Pending> asyncQueue_;
};

/// Facade over the current engine's scenes.
class SceneManager {
public:
    static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOperation LoadSceneAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOperation LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOperation UnloadSceneAsync(const std::string& name);
    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene& s);
    static Scene* GetSceneByName(const std::string& name);
    static int sceneCount();
    static Scene* GetSceneAt(int i);
    static int sceneCountInBuildSettings();
    static void MoveGameObjectToScene(GameObject& o, Scene& s);
};

}  // namespace hp
