// hp-validate: checks every data file under a content folder the way the game reads it.
//   hp-validate CONTENT_DIR
// Scenes (files with "objects") and templates ("kind": "template") are read through the reflection
// registry with every reference resolved; timelines ("kind": "timeline") and animation controllers
// ("kind": "controller") through their own readers; the build list must name scenes that exist. Prints one
// line per problem and exits 1 when there is any.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/anim/AnimatorController.h"
#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonText.h"
#include "platform/scene/SceneFile.h"
#include "platform/timeline/TimelineAsset.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: hp-validate CONTENT_DIR\n";
        return 2;
    }
    fs::path content = fs::absolute(argv[1]);
    if (!fs::is_directory(content)) {
        std::cerr << content.string() << ": not a folder\n";
        return 2;
    }
    hp::EngineOptions opts;
    opts.root = content.parent_path().string();
    opts.fileLog = false;
    opts.seed = 1;
    hp::Engine engine(opts);

    int problems = 0;
    int checked = 0;
    std::vector<fs::path> files;
    for (auto& entry : fs::recursive_directory_iterator(content)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        std::ostringstream text;
        text << std::ifstream(f, std::ios::binary).rdbuf();
        std::string why;
        nlohmann::json j = hp::parseJsonText(text.str(), &why);
        if (j.is_discarded()) {
            std::cout << f.string() << ": not valid JSON: " << why << "\n";
            ++problems;
            continue;
        }
        if (f.filename() == "build.json" && f.parent_path() == content) {
            ++checked;
            if (!j.contains("scenes") || !j["scenes"].is_array()) {
                std::cout << f.string() << ": needs a \"scenes\" array\n";
                ++problems;
                continue;
            }
            for (auto& n : j["scenes"]) {
                if (!n.is_string() || !fs::exists(content / "scenes" / (n.get<std::string>() + ".json"))) {
                    std::cout << f.string() << ": scene " << n.dump() << " has no file under scenes/\n";
                    ++problems;
                }
            }
            continue;
        }
        // "kind" of any other JSON type names no kind (the loaders report it as a problem).
        std::string kind;
        if (j.is_object() && j.contains("kind") && j["kind"].is_string()) kind = j["kind"].get<std::string>();
        if (kind == "timeline" || kind == "controller") {
            // Read the way the timeline player and the animators read them; a dropped transition or
            // clip is a problem too, although the rest of the asset would still load.
            ++checked;
            std::vector<std::string> errors;
            std::string name = f.stem().string();
            bool ok = kind == "timeline"
                          ? hp::TimelineAsset::fromJson(j, name, f.string(), errors) != nullptr
                          : hp::AnimatorController::fromJson(j, name, f.string(), errors) != nullptr;
            if (!ok && errors.empty()) errors.push_back("refused");
            for (auto& e : errors) {
                std::cout << f.string() << ": " << e << "\n";
                ++problems;
            }
            continue;
        }
        bool isScene = j.is_object() && j.contains("objects");
        bool isTemplate = kind == "template";
        // Everything under scenes/ is loaded as a scene by name, so it must read as one.
        bool inScenes = f.parent_path() == content / "scenes";
        if (inScenes && !isTemplate) isScene = true;
        if (!isScene && !isTemplate) continue;  // other asset kinds are checked by their own loaders
        ++checked;
        hp::LoadResult r = hp::validateFile(engine, f.string());
        for (auto& e : r.errors) {
            std::cout << e << "\n";
            ++problems;
        }
    }
    std::cout << "hp-validate: " << checked << " files checked, " << problems << " problems\n";
    return problems == 0 ? 0 : 1;
}
