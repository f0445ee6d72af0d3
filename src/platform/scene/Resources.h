#pragma once
// Assets loaded by path. Paths are relative, use '/' and carry no extension
// ("Hivewalk/population", "templates/Door"); a path that is absolute or climbs out with ".." is
// refused. Loaded assets are cached for the engine's life.
//   templates: JSON files {"kind": "template", "object": {...}} held as inactive asset objects that
//              Instantiate copies;
//   text:      any .txt, .xml, .json or .bytes file, read whole;
//   other asset kinds register a loader (animation controllers, timelines, clips, ...).

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"

namespace hp {

class Engine;
class GameObject;

/// A text resource (population file, promotion copy, data tables).
struct TextAsset {
    std::string name;  ///< last path element
    std::string text;
};

class ResourceCache {
public:
    explicit ResourceCache(Engine& engine);
    ~ResourceCache();

    /// The file for `path` under resources/ (and, when `alsoContent`, content/) with one of the given
    /// extensions; empty when none exists or the path is unsafe.
    std::string resolve(const std::string& path, const std::vector<std::string>& extensions,
                        bool alsoContent) const;

    /// A template's asset root, loading it on first use; nullptr (with `error` set) when missing or
    /// invalid. Searches resources/ then content/.
    GameObject* loadTemplate(const std::string& path, std::string* error = nullptr);
    /// A text asset from resources/; nullptr when missing.
    const TextAsset* loadText(const std::string& path);

    /// A typed asset through the loader registered for T; nullptr when missing or the loader failed.
    template <class T>
    std::shared_ptr<const T> load(const std::string& path) {
        return std::static_pointer_cast<const T>(loadTyped(typeid(T), path));
    }
    using Loader =
        std::function<std::shared_ptr<const void>(const std::string& file, const std::string& path)>;
    /// Registers how to read assets of type T from files with the given extensions (process-wide).
    template <class T>
    static void registerLoader(std::vector<std::string> extensions, Loader loader) {
        registerLoaderFor(typeid(T), std::move(extensions), std::move(loader));
    }

private:
    std::shared_ptr<const void> loadTyped(std::type_index t, const std::string& path);
    static void registerLoaderFor(std::type_index t, std::vector<std::string> ext, Loader loader);

    /// Templates nested inside each other deeper than this are refused.
    static constexpr std::size_t kMaxTemplateNesting = 16;

    Engine& engine_;
    std::vector<std::string> loading_;  ///< templates being loaded, outermost first
    std::unordered_map<std::string, ObjectId> templates_;
    std::unordered_map<std::string, std::unique_ptr<TextAsset>> texts_;
    std::unordered_map<std::string, std::shared_ptr<const void>> typed_;
};

/// Facade over the current engine's resources.
class Resources {
public:
    /// A template (for Instantiate), or nullptr with an error line.
    static GameObject* LoadTemplate(const std::string& path);
    static const TextAsset* LoadText(const std::string& path);
    template <class T>
    static std::shared_ptr<const T> Load(const std::string& path);
};

}  // namespace hp

#include "platform/core/Engine.h"

template <class T>
std::shared_ptr<const T> hp::Resources::Load(const std::string& path) {
    return Engine::current().resources().load<T>(path);
}
