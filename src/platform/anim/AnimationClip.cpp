/*
 * Turns JSON into clip values and works out the root motion of a stretch of clip time. The loader
 * registered here parses a file, lets fromJson check and fill the clip, and notes the result with
 * the current animation system, which is where LoadedClips reads from. Load goes through the
 * resource cache, so it reaches the loader by way of that registration.
 */
#include "platform/anim/AnimationClip.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/anim/AnimationSystem.h"
#include "platform/app/Log.h"
#include "platform/core/JsonText.h"
#include "platform/core/Reflect.h"
#include "platform/scene/Resources.h"

namespace hp {

using json = nlohmann::json;

namespace {

// A missing key counts as success and leaves out as it was, so the caller's default stands. The
// presence test must come first, because operator[] on a const json needs an existing key.
bool readNumber(const json& j, const char* key, float& out, std::string& error) {
    if (!j.contains(key)) return true;
    if (!j[key].is_number()) {
        error = std::string("\"") + key + "\" must be a number";
        return false;
    }
    out = j[key].get<float>();
    return true;
}

bool readVector(const json& j, const char* key, Vector3& out, std::string& error) {
    if (!j.contains(key)) return true;
    const json& v = j[key];
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
        error = std::string("\"") + key + "\" must be [x, y, z]";
        return false;
    }
    out = Vector3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    return true;
}

std::shared_ptr<const void> loadClipFile(const std::string& file, const std::string& path) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    json j = parseJsonText(text.str());
    std::string error;
    // A value that parses but is not an object passes this check and is turned down by fromJson.
    if (j.is_discarded()) {
        error = "not valid JSON";
    } else if (j.is_object() && j.contains("kind") && j["kind"] != "clip") {
        error = "\"kind\" must be \"clip\"";
    }
    auto clip = std::make_shared<AnimationClip>();
    if (error.empty() &&
        AnimationClip::fromJson(j, std::filesystem::path(path).filename().string(), *clip, error)) {
        if (auto* sys = AnimationSystem::current()) sys->noteLoaded(*clip);
        return clip;
    }
    log::Error("clip '{}' ({}): {}", path, file, error);
    return nullptr;
}

// The variable exists for its initializer, which registers the loader during static
// initialization.
[[maybe_unused]] const bool clipLoaderRegistered = [] {
    ResourceCache::registerLoader<AnimationClip>({".clip.json", ".json"}, loadClipFile);
    return true;
}();

}  // namespace

void AnimationClip::motionBetween(float t0, float t1, Vector3& move, float& turn) const {
    float span = t1 - t0;
    // Clamping both ends cuts off what lies outside the clip: with length 1, going from 0.9 to 1.2
    // gives a span of 0.1, and from 1.2 to 1.5 gives 0.
    if (!loop) span = Mathf::Clamp(t1, 0.0f, length) - Mathf::Clamp(t0, 0.0f, length);
    move = velocity * span;
    turn = angularSpeed * span;
}

bool AnimationClip::fromJson(const json& j, const std::string& defaultName, AnimationClip& out,
                             std::string& error) {
    if (!j.is_object()) {
        error = "a clip must be an object";
        return false;
    }
    // Filled apart from out, so a failed read leaves the caller's clip untouched.
    AnimationClip c;
    c.name = defaultName;
    if (j.contains("name")) {
        if (!j["name"].is_string() || j["name"].get<std::string>().empty()) {
            error = "\"name\" must be a non-empty string";
            return false;
        }
        c.name = j["name"].get<std::string>();
    }
    float forwardSpeed = 0.0f;
    if (!readNumber(j, "length", c.length, error) || !readNumber(j, "angularSpeed", c.angularSpeed, error) ||
        !readNumber(j, "forwardSpeed", forwardSpeed, error) || !readVector(j, "velocity", c.velocity, error))
        return false;
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) {
            error = "\"loop\" must be true or false";
            return false;
        }
        c.loop = j["loop"].get<bool>();
    }
    // Later code divides by the length, so zero is refused along with negative values.
    if (!(c.length > 0.0f)) {
        error = "clip '" + c.name + "': \"length\" must be > 0";
        return false;
    }
    // Added once velocity has been read, so the two combine: a z of 1 and a forwardSpeed of 1.4
    // give 2.4.
    c.velocity.z += forwardSpeed;
    out = std::move(c);
    return true;
}

std::shared_ptr<const AnimationClip> AnimationClip::Load(const std::string& path) {
    auto clip = Resources::Load<AnimationClip>(path);
    if (!clip) log::Error("AnimationClip: clip '{}' is missing or invalid", path);
    return clip;
}

std::vector<AnimationClip> AnimationClip::LoadedClips() {
    auto* sys = AnimationSystem::current();
    return sys ? sys->loadedClips() : std::vector<AnimationClip>{};
}

HP_REFLECT(AnimationClip)
    .field("name", &AnimationClip::name)
    .field("length", &AnimationClip::length)
    .field("loop", &AnimationClip::loop)
    .field("velocity", &AnimationClip::velocity)
    .field("angularSpeed", &AnimationClip::angularSpeed);

}  // namespace hp
