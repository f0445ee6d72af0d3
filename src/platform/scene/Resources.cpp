/*
 * Finds asset files by extensionless path, reads them on first request and keeps the results in
 * one map per kind. A request goes through the cache, the path check and search, the reader and
 * back into the cache; a failed load is not remembered, so the next call tries again. Loading a
 * template re-enters loadTemplate whenever its file names another template, and loading_ is the
 * stack those nested calls share. A type's loader must be registered before the first load of that
 * type.
 */
#include "platform/scene/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/scene/SceneFile.h"

namespace hp {

namespace fs = std::filesystem;

namespace {
struct LoaderEntry {
    std::vector<std::string> extensions;
    ResourceCache::Loader loader;
};
// Built on first use, so that registrations made during static initialisation of other files find
// it constructed.
std::unordered_map<std::type_index, LoaderEntry>& loaders() {
    static std::unordered_map<std::type_index, LoaderEntry> l;
    return l;
}

// Compares whole path elements: "a/../b" is refused, while "a..b" passes.
bool safePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
    fs::path p(path);
    for (auto& part : p)
        if (part == "..") return false;
    return true;
}
}  // namespace

ResourceCache::ResourceCache(Engine& engine) : engine_(engine) {}

ResourceCache::~ResourceCache() {
    for (auto& [path, id] : templates_) {
        // Resolving the id skips a template that has already been destroyed.
        if (auto* o = static_cast<GameObject*>(Object::resolve(id))) engine_.destroyNow(*o);
    }
}

std::string ResourceCache::resolve(const std::string& path, const std::vector<std::string>& extensions,
                                   bool alsoContent) const {
    if (!safePath(path)) return {};
    std::vector<fs::path> bases{fs::path(engine_.root()) / "resources"};
    if (alsoContent) bases.push_back(fs::path(engine_.root()) / "content");
    for (auto& base : bases) {
        // The folder outranks the extension: resources/a.xml is found before content/a.txt, even
        // when ".txt" is listed first.
        for (auto& ext : extensions) {
            fs::path f = base / (path + ext);
            std::error_code ec;
            if (fs::is_regular_file(f, ec)) return f.string();
        }
    }
    return {};
}

GameObject* ResourceCache::loadTemplate(const std::string& path, std::string* error) {
    auto it = templates_.find(path);
    if (it != templates_.end()) {
        // An id that no longer resolves falls through, and the template is read again.
        if (auto* o = static_cast<GameObject*>(Object::resolve(it->second))) return o;
    }
    std::string file = resolve(path, {".json"}, true);
    if (file.empty()) {
        std::string msg =
            safePath(path) ? "template '" + path + "' not found" : "unsafe resource path '" + path + "'";
        if (error) *error = msg;
        return nullptr;
    }
    // A template that (through others) instantiates itself would recurse without end: the chain of
    // templates being loaded is kept, and meeting one of them again is a load error naming the chain.
    if (std::find(loading_.begin(), loading_.end(), path) != loading_.end()) {
        std::string chain;
        // Only the loop itself is named: with A, B, C loading and B met again, the text is "B -> C
        // -> B".
        bool in = false;
        for (auto& p : loading_) {
            if (p == path) in = true;
            if (in) chain += p + " -> ";
        }
        if (error) *error = "template cycle: " + chain + path;
        return nullptr;
    }
    if (loading_.size() >= kMaxTemplateNesting) {
        if (error)
            *error =
                "templates nested deeper than " + std::to_string(kMaxTemplateNesting) + " at '" + path + "'";
        return nullptr;
    }
    // On the stack only while its file is read, so using one template twice side by side is no
    // cycle.
    loading_.push_back(path);
    LoadResult r = loadTemplateFile(engine_, file);
    loading_.pop_back();
    if (!r.ok || r.roots.size() != 1) {
        std::string msg;
        for (auto& e : r.errors) msg += (msg.empty() ? "" : "; ") + e;
        if (error) *error = msg.empty() ? "template '" + path + "' is empty" : msg;
        return nullptr;
    }
    templates_[path] = r.roots[0]->id();
    return r.roots[0];
}

const TextAsset* ResourceCache::loadText(const std::string& path) {
    auto it = texts_.find(path);
    if (it != texts_.end()) return it->second.get();
    std::string file = resolve(path, {".txt", ".xml", ".json", ".bytes", ".csv"}, false);
    if (file.empty()) return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream ss;
    ss << in.rdbuf();
    auto asset = std::make_unique<TextAsset>();
    asset->name = fs::path(path).filename().string();
    asset->text = ss.str();
    const TextAsset* out = asset.get();
    // The map holds a pointer to the asset, so addresses handed out stay valid when the map grows.
    texts_[path] = std::move(asset);
    return out;
}

std::shared_ptr<const void> ResourceCache::loadTyped(std::type_index t, const std::string& path) {
    // The type is part of the key, so one path can be cached as several asset types.
    std::string key = std::string(t.name()) + ":" + path;
    auto it = typed_.find(key);
    if (it != typed_.end()) return it->second;
    auto l = loaders().find(t);
    if (l == loaders().end()) {
        log::Error("no loader for the asset type of '{}'", path);
        return nullptr;
    }
    std::string file = resolve(path, l->second.extensions, true);
    if (file.empty()) return nullptr;
    auto asset = l->second.loader(file, path);
    if (asset) typed_[key] = asset;
    return asset;
}

void ResourceCache::registerLoaderFor(std::type_index t, std::vector<std::string> ext, Loader loader) {
    loaders()[t] = LoaderEntry{std::move(ext), std::move(loader)};
}

GameObject* Resources::LoadTemplate(const std::string& path) {
    std::string err;
    GameObject* o = Engine::current().resources().loadTemplate(path, &err);
    if (!o) log::Error("Resources: {}", err);
    return o;
}

const TextAsset* Resources::LoadText(const std::string& path) {
    return Engine::current().resources().loadText(path);
}

}  // namespace hp
