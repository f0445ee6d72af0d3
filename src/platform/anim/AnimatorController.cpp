/*
 * Turns JSON controller files into state-machine graphs that refer to states and parameters by
 * index, and layers clip replacements over them. A load enters through the registered loaders and
 * reaches loadFile, which either builds a graph with AnimatorController::fromJson or wraps an
 * already loaded base in an AnimatorOverrideController. Problems are gathered in one error list
 * and logged at the end, so a controller can load with some parts left out. Names are hashed with
 * AnimatorStringToHash while loading, and lookups later use the same hashes.
 */
#include "platform/anim/AnimatorController.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_set>

#include "platform/anim/AnimationSystem.h"
#include "platform/anim/StateMachineBehaviour.h"
#include "platform/app/Log.h"
#include "platform/core/JsonText.h"
#include "platform/core/Reflect.h"
#include "platform/scene/Resources.h"

namespace hp {

using json = nlohmann::json;

namespace {

// Builds the byte table for the reflected CRC-32 with polynomial 0xEDB88320, at compile time. Each
// entry is its index pushed through eight shift steps. For 128, seven shifts bring the value to 1,
// and the eighth shifts out that bit and leaves 0xEDB88320.
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

// Stands in for the graph of an override controller without a base. The function-local static
// lives until program exit, so graph() can return a reference to it.
const AnimatorController& emptyController() {
    static const AnimatorController empty;
    return empty;
}

// Reads an optional value of the JSON type that T calls for; false (with an error) on a wrong type.
template <class T>
bool optional(const json& j, const char* key, T& out, std::vector<std::string>& errors,
              const std::string& where) {
    // An absent key counts as success and leaves out at the value the caller gave it. Callers that
    // require a key must therefore check the result for emptiness themselves.
    if (!j.contains(key)) return true;
    const json& v = j[key];
    bool ok;
    // bool has to be tested first because it is also an arithmetic type; in the next branch it
    // would demand a JSON number and refuse true.
    if constexpr (std::is_same_v<T, bool>) {
        ok = v.is_boolean();
    } else if constexpr (std::is_arithmetic_v<T>) {
        // Integers and fractions both pass, so a weight may be written as 1 or 1.0.
        ok = v.is_number();
    } else {
        ok = v.is_string();
    }
    if (!ok) {
        errors.push_back(where + ": \"" + key + "\" has the wrong type");
        return false;
    }
    out = v.get<T>();
    return true;
}

// Matching is case-sensitive: "Float" is accepted, "float" gives nullopt, and so does the blank
// left by a missing "type". fromJson reports either as an unknown type.
std::optional<AnimatorControllerParameterType> parameterType(const std::string& s) {
    if (s == "Float") return AnimatorControllerParameterType::Float;
    if (s == "Int") return AnimatorControllerParameterType::Int;
    if (s == "Bool") return AnimatorControllerParameterType::Bool;
    if (s == "Trigger") return AnimatorControllerParameterType::Trigger;
    return std::nullopt;
}

std::optional<AnimatorConditionMode> conditionMode(const std::string& s) {
    if (s == "If") return AnimatorConditionMode::If;
    if (s == "IfNot") return AnimatorConditionMode::IfNot;
    if (s == "Greater") return AnimatorConditionMode::Greater;
    if (s == "Less") return AnimatorConditionMode::Less;
    if (s == "Equals") return AnimatorConditionMode::Equals;
    if (s == "NotEqual") return AnimatorConditionMode::NotEqual;
    return std::nullopt;
}

// If and IfNot need a Bool or Trigger; the four comparing modes need a Float or Int. Equals on a
// Bool is therefore refused, and the file has to use If or IfNot instead.
bool modeFits(AnimatorConditionMode m, AnimatorControllerParameterType t) {
    using P = AnimatorControllerParameterType;
    switch (m) {
        case AnimatorConditionMode::If:
        case AnimatorConditionMode::IfNot:
            return t == P::Bool || t == P::Trigger;
        default:
            return t == P::Float || t == P::Int;
    }
}

// A clip named in a controller or override file: an inline object, a clip of `local`, or a clip asset.
bool readClipRef(const json& v, const std::unordered_map<std::string, AnimationClip>& local,
                 AnimationClip& out, std::string& error) {
    // An inline object is parsed on the spot and must carry a name, because clips are deduplicated
    // and overridden by name.
    if (v.is_object()) {
        if (!AnimationClip::fromJson(v, "", out, error)) return false;
        if (!out.isValid()) error = "a clip needs a \"name\"";
        return out.isValid();
    }
    if (!v.is_string()) {
        error = "a clip must be a name or an object";
        return false;
    }
    const std::string name = v.get<std::string>();
    // Clips of the same file come before assets, so a local "Walk" hides a clip asset called
    // "Walk".
    if (auto it = local.find(name); it != local.end()) {
        out = it->second;
        return true;
    }
    // Assets are looked up only while an engine exists. Without one, a name not found in local
    // ends in the unknown clip error below.
    if (Engine::tryCurrent()) {
        if (auto asset = Resources::Load<AnimationClip>(name)) {
            out = *asset;
            return true;
        }
    }
    error = "unknown clip '" + name + "'";
    return false;
}

// Reports the clips a controller really plays: animationClips() resolves overrides first, so
// replacements are passed on instead of the originals. Does nothing when there is no current
// animation system.
void noteClips(const RuntimeAnimatorController& c) {
    if (auto* sys = AnimationSystem::current())
        for (const AnimationClip& clip : c.animationClips()) sys->noteLoaded(clip);
}

// Loader for either kind of controller. A refused file comes back as null, and its errors have
// already been logged by loadFile.
std::shared_ptr<const void> loadAnyController(const std::string& file, const std::string& path) {
    auto c = RuntimeAnimatorController::loadFile(file, path);
    if (c) noteClips(*c);
    return c;
}

std::shared_ptr<const void> loadPlainController(const std::string&, const std::string& path) {
    // One instance per file: go through the RuntimeAnimatorController cache.
    auto any = Engine::current().resources().load<RuntimeAnimatorController>(path);
    // The cast shares ownership with the cached object and gives null for an override controller.
    // The error below is tied to any being set, so a file that failed to load is not reported a
    // second time.
    auto plain = std::dynamic_pointer_cast<const AnimatorController>(any);
    if (any && !plain)
        log::Error("controller '{}' is an override controller; load it as a RuntimeAnimatorController", path);
    return plain;
}

// The initializer runs the registrations during static initialization; the bool exists only to
// give them something to initialize. Both types use the same suffixes, so the requested type
// decides which loader runs.
[[maybe_unused]] const bool controllerLoadersRegistered = [] {
    ResourceCache::registerLoader<RuntimeAnimatorController>({".controller.json", ".json"},
                                                             loadAnyController);
    ResourceCache::registerLoader<AnimatorController>({".controller.json", ".json"}, loadPlainController);
    return true;
}();

}  // namespace

// Standard CRC-32 over the bytes of the name, returned as int. Hashes with the top bit set come
// out negative: "123456789" gives 0xCBF43926, which is -873187034. A negative hash is therefore
// valid and must not be taken as "not found".
int AnimatorStringToHash(std::string_view name) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char ch : name) c = kCrcTable[(c ^ ch) & 0xFFu] ^ (c >> 8);
    return static_cast<int>(c ^ 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------------------------------

std::vector<AnimationClip> RuntimeAnimatorController::animationClips() const {
    // Works for both controller kinds because graph() and resolve() are virtual in effect: the
    // graph supplies the original motions, resolve() their replacements. The result follows layer
    // order, then state order.
    std::vector<AnimationClip> out;
    std::unordered_set<std::string> seen;
    for (const auto& layer : graph().layers())
        for (const auto& state : layer.states) {
            if (!state.motion.isValid()) continue;
            const AnimationClip& c = resolve(state.motion);
            // Duplicates are judged by the name after resolving. If "Walk" and "Run" are both
            // overridden by "Limp", the list holds "Limp" once; of two different clips with one
            // name, the first is kept.
            if (c.isValid() && seen.insert(c.name).second) out.push_back(c);
        }
    return out;
}

// Reads one file and returns a controller, or null if it is refused. Errors do not by themselves
// mean null: a bad override entry or transition is logged while the rest still loads.
std::shared_ptr<const RuntimeAnimatorController> RuntimeAnimatorController::loadFile(
    const std::string& file, const std::string& path) {
    static int depth = 0;  // overrides load their base: refuse cycles
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    json j = parseJsonText(text.str(), &why);
    std::vector<std::string> errors;
    std::shared_ptr<const RuntimeAnimatorController> result;
    // Fallback name, extension included: "anims/hero.controller.json" gives
    // "hero.controller.json". A "name" in the file replaces it.
    std::string name = std::filesystem::path(path).filename().string();
    // A value of the wrong JSON type deep inside (a number where a name belongs) surfaces as a
    // json::exception from the accessors; it refuses the file like any other error.
    try {
        if (j.is_discarded() || !j.is_object()) {
            errors.push_back(j.is_discarded() ? "not a JSON object: " + why
                                              : std::string("not a JSON object"));
        } else if (j.value("kind", std::string("controller")) == "override") {
            // A missing "kind" means a plain controller, so only overrides have to state theirs.
            if (!j.contains("controller") || !j["controller"].is_string()) {
                errors.push_back("an override needs \"controller\": the path of its base");
            } else if (depth > 8) {
                // The outermost override sees depth 0 and each nested one sees one more, so nine
                // levels (0 to 8) pass and the tenth is refused. That null then travels back up as
                // a missing base at each outer level.
                errors.push_back("overrides nest too deep (a cycle?)");
            } else {
                // Restoring the count in a destructor keeps it right even when the nested load
                // throws.
                struct DepthGuard {
                    DepthGuard() { ++depth; }
                    ~DepthGuard() { --depth; }
                };
                std::shared_ptr<const RuntimeAnimatorController> base;
                {
                    // The inner scope ends the guard as soon as the base is loaded, so depth
                    // counts only loads still in progress.
                    DepthGuard guard;
                    base = Resources::Load<RuntimeAnimatorController>(j["controller"].get<std::string>());
                }
                if (!base) {
                    errors.push_back("base controller '" + j["controller"].get<std::string>() +
                                     "' not found");
                } else {
                    auto o = std::make_shared<AnimatorOverrideController>(base);
                    const json& ov = j.contains("overrides") ? j["overrides"] : json::object();
                    if (!ov.is_object()) errors.push_back("\"overrides\" must be an object");
                    // A bad entry is reported and skipped, leaving the original clip in place. No
                    // local clips are passed to readClipRef, so a value here is an inline clip or
                    // the name of an asset.
                    for (auto it = ov.begin(); ov.is_object() && it != ov.end(); ++it) {
                        AnimationClip clip;
                        std::string err;
                        if (readClipRef(*it, {}, clip, err))
                            o->set(it.key(), clip);
                        else
                            errors.push_back("override of '" + it.key() + "': " + err);
                    }
                    // value() throws if "name" is present but not a string, and the catch below
                    // then refuses the file. The plain controller path reads its name through
                    // optional(), which only reports the error.
                    o->name_ = j.value("name", name);
                    o->path_ = path;
                    result = o;
                }
            }
        } else if (j.value("kind", std::string("controller")) != "controller") {
            errors.push_back("\"kind\" must be \"controller\" or \"override\"");
        } else {
            result = AnimatorController::fromJson(j, name, path, errors);
        }
    } catch (const json::exception& ex) {
        errors.push_back(std::string("a value has the wrong type: ") + ex.what());
        result = nullptr;
    }
    // Runs for successful loads too, so the entries that were skipped show up in the log.
    for (const std::string& e : errors) log::Error("controller '{}' ({}): {}", path, file, e);
    return result;
}

// ---------------------------------------------------------------------------------------------------

int AnimatorController::findParameter(int nameHash) const {
    // Returns an index into parameters_, or -1. Conditions and speedParameter store this index, so
    // the order of parameters_ must not change after loading.
    auto it = parameterByHash_.find(nameHash);
    return it == parameterByHash_.end() ? -1 : it->second;
}

// Accepts the hash of the short name or of "layer.state", since fromJson enters both. An
// out-of-range layer gives -1, just like an unknown state.
int AnimatorController::findState(int layer, int stateHash) const {
    if (layer < 0 || layer >= static_cast<int>(stateByHash_.size())) return -1;
    auto it = stateByHash_[layer].find(stateHash);
    return it == stateByHash_[layer].end() ? -1 : it->second;
}

// Reads clips, then parameters, then layers, because states refer to clips and parameters by name
// and those must already be known. Missing layers or states, unnamed states and duplicate states
// refuse the controller with null. Other mistakes add an error and drop or default only the part
// concerned, so callers must not read a non-empty error list as failure.
std::shared_ptr<AnimatorController> AnimatorController::fromJson(const json& j, const std::string& name,
                                                                 const std::string& path,
                                                                 std::vector<std::string>& errors) {
    if (!j.is_object()) {
        errors.push_back("a controller must be a JSON object");
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    c->name_ = name;
    c->path_ = path;
    optional(j, "name", c->name_, errors, "controller");

    std::unordered_map<std::string, AnimationClip> clips;
    if (j.contains("clips")) {
        if (!j["clips"].is_array()) errors.push_back("\"clips\" must be an array");
        for (size_t i = 0; j["clips"].is_array() && i < j["clips"].size(); ++i) {
            AnimationClip clip;
            std::string err;
            if (!AnimationClip::fromJson(j["clips"][i], "", clip, err)) {
                errors.push_back(fmt::format("clips[{}]: {}", i, err));
            } else if (!clip.isValid()) {
                errors.push_back(fmt::format("clips[{}]: a clip needs a \"name\"", i));
            } else {
                // A later clip with the same name replaces the earlier one without an error.
                clips[clip.name] = clip;
            }
        }
    }

    if (j.contains("parameters")) {
        if (!j["parameters"].is_array()) errors.push_back("\"parameters\" must be an array");
        for (size_t i = 0; j["parameters"].is_array() && i < j["parameters"].size(); ++i) {
            const json& pj = j["parameters"][i];
            std::string where = fmt::format("parameters[{}]", i);
            AnimatorControllerParameter p;
            std::string type;
            // optional() accepts a missing key, so the test for an empty name is what catches a
            // parameter without one.
            if (!pj.is_object() || !optional(pj, "name", p.name, errors, where) || p.name.empty() ||
                !optional(pj, "type", type, errors, where)) {
                errors.push_back(where + ": a parameter needs a \"name\" and a \"type\"");
                continue;
            }
            auto t = parameterType(type);
            if (!t) {
                errors.push_back(where + ": unknown type '" + type + "' (Bool, Int, Float or Trigger)");
                continue;
            }
            p.type = *t;
            p.nameHash = AnimatorStringToHash(p.name);
            if (pj.contains("default")) {
                const json& d = pj["default"];
                // Types must match closely: 1 does not fit a Bool and 2.5 does not fit an Int, but
                // 3 fits a Float. No value fits a Trigger. A default that does not fit is
                // reported, and the parameter is still added with its initial value.
                bool fits = (p.type == AnimatorControllerParameterType::Bool && d.is_boolean()) ||
                            (p.type == AnimatorControllerParameterType::Int && d.is_number_integer()) ||
                            (p.type == AnimatorControllerParameterType::Float && d.is_number());
                if (!fits) {
                    errors.push_back(where + ": \"default\" does not fit a " + type + " parameter");
                } else if (p.type == AnimatorControllerParameterType::Bool) {
                    p.defaultBool = d.get<bool>();
                } else if (p.type == AnimatorControllerParameterType::Int) {
                    p.defaultInt = d.get<int>();
                } else {
                    p.defaultFloat = d.get<float>();
                }
            }
            // Compared by hash, the key used for all lookups. The first parameter stays and the
            // later one is dropped.
            if (c->parameterByHash_.count(p.nameHash)) {
                errors.push_back(where + ": duplicate parameter '" + p.name + "'");
                continue;
            }
            // The index is the size before the push: with two parameters stored, the third gets 2.
            // This must come before the move, which empties p.
            c->parameterByHash_[p.nameHash] = static_cast<int>(c->parameters_.size());
            c->parameters_.push_back(std::move(p));
        }
    }

    if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty()) {
        errors.push_back("a controller needs at least one layer in \"layers\"");
        return nullptr;
    }
    for (size_t li = 0; li < j["layers"].size(); ++li) {
        const json& lj = j["layers"][li];
        AnimatorControllerLayer layer;
        // Unnamed layers get a name from their position: "Base Layer", then "Layer 1", "Layer 2".
        // The name matters because it becomes part of each state's full path hash.
        layer.name = li == 0 ? "Base Layer" : fmt::format("Layer {}", li);
        std::string where = fmt::format("layers[{}]", li);
        if (!lj.is_object()) {
            errors.push_back(where + ": a layer must be an object");
            return nullptr;
        }
        optional(lj, "name", layer.name, errors, where);
        optional(lj, "weight", layer.defaultWeight, errors, where);
        where = "layer '" + layer.name + "'";
        if (!lj.contains("states") || !lj["states"].is_array() || lj["states"].empty()) {
            errors.push_back(where + ": a layer needs at least one state in \"states\"");
            return nullptr;
        }
        // Maps state names to positions in layer.states. All states are read before defaultState
        // and transitions, so a transition may point to a state listed later in the file.
        std::unordered_map<std::string, int> stateIndex;
        for (size_t si = 0; si < lj["states"].size(); ++si) {
            const json& sj = lj["states"][si];
            AnimatorState s;
            if (!sj.is_object() || !optional(sj, "name", s.name, errors, where) || s.name.empty()) {
                errors.push_back(fmt::format("{}: states[{}] needs a \"name\"", where, si));
                return nullptr;
            }
            if (stateIndex.count(s.name)) {
                errors.push_back(where + ": duplicate state '" + s.name + "'");
                return nullptr;
            }
            std::string sw = where + ", state '" + s.name + "'";
            s.nameHash = AnimatorStringToHash(s.name);
            // State "Run" in "Base Layer" hashes "Base Layer.Run", which tells it apart from a
            // "Run" in another layer.
            s.fullPathHash = AnimatorStringToHash(layer.name + "." + s.name);
            optional(sj, "tag", s.tag, errors, sw);
            s.tagHash = AnimatorStringToHash(s.tag);
            optional(sj, "speed", s.speed, errors, sw);
            if (sj.contains("clip")) {
                std::string err;
                if (!readClipRef(sj["clip"], clips, s.motion, err)) errors.push_back(sw + ": " + err);
            }
            std::string speedParam;
            if (optional(sj, "speedParameter", speedParam, errors, sw) && !speedParam.empty()) {
                // Only a Float parameter may drive speed. For any other, the error is logged and
                // speedParameter keeps its initial value.
                int p = c->findParameter(AnimatorStringToHash(speedParam));
                if (p < 0 || c->parameters_[p].type != AnimatorControllerParameterType::Float)
                    errors.push_back(sw + ": speedParameter '" + speedParam + "' is not a Float parameter");
                else
                    s.speedParameter = p;
            }
            if (sj.contains("behaviours")) {
                const json& bj = sj["behaviours"];
                for (size_t bi = 0; bj.is_array() && bi < bj.size(); ++bi) {
                    // The string check must come first, as get<std::string>() throws on other
                    // types and would refuse the whole file instead of this one entry.
                    if (!bj[bi].is_string() ||
                        !StateMachineBehaviour::isRegistered(bj[bi].get<std::string>()))
                        errors.push_back(sw + ": unknown state behaviour " + bj[bi].dump());
                    else
                        s.behaviours.push_back(bj[bi].get<std::string>());
                }
                if (!bj.is_array()) errors.push_back(sw + ": \"behaviours\" must be an array of names");
            }
            stateIndex[s.name] = static_cast<int>(layer.states.size());
            layer.states.push_back(std::move(s));
        }
        std::string defaultState;
        if (optional(lj, "defaultState", defaultState, errors, where) && !defaultState.empty()) {
            auto it = stateIndex.find(defaultState);
            if (it == stateIndex.end())
                errors.push_back(where + ": unknown defaultState '" + defaultState + "'");
            else
                layer.defaultState = it->second;
        }
        // Being a named const value, this lets the conditional expressions below yield references,
        // so transitions and conditions are read in place and not copied.
        const json empty = json::array();
        const json& tj = lj.contains("transitions") ? lj["transitions"] : empty;
        if (!tj.is_array()) errors.push_back(where + ": \"transitions\" must be an array");
        for (size_t ti = 0; tj.is_array() && ti < tj.size(); ++ti) {
            const json& t = tj[ti];
            std::string tw = fmt::format("{}, transitions[{}]", where, ti);
            std::string from, to;
            if (!t.is_object() || !optional(t, "from", from, errors, tw) ||
                !optional(t, "to", to, errors, tw)) {
                errors.push_back(tw + ": a transition needs \"from\" and \"to\"");
                continue;
            }
            // "Any State" is reserved as a source. A state with that name can be a destination,
            // but transitions from it are filed as any-state transitions.
            bool anyState = from == "Any State";
            auto src = stateIndex.find(from);
            auto dst = stateIndex.find(to);
            // Also catches a missing "from" or "to", which arrives here as an empty name. If both
            // are unknown, the message names the destination.
            if ((!anyState && src == stateIndex.end()) || dst == stateIndex.end()) {
                errors.push_back(tw + ": unknown state '" + (dst == stateIndex.end() ? to : from) + "'");
                continue;
            }
            AnimatorStateTransition tr;
            tr.destinationState = dst->second;
            bool ok = true;
            const json& cj = t.contains("conditions") ? t["conditions"] : empty;
            // The first bad condition stops the loop and drops the whole transition, so it never
            // survives with fewer conditions than the file asked for.
            for (size_t ci = 0; ok && cj.is_array() && ci < cj.size(); ++ci) {
                const json& cond = cj[ci];
                std::string param, mode;
                AnimatorCondition ac;
                if (!cond.is_object() || !optional(cond, "parameter", param, errors, tw) ||
                    !optional(cond, "mode", mode, errors, tw) ||
                    !optional(cond, "threshold", ac.threshold, errors, tw)) {
                    errors.push_back(tw + ": a condition needs \"parameter\" and \"mode\"");
                    ok = false;
                    break;
                }
                ac.parameter = c->findParameter(AnimatorStringToHash(param));
                auto m = conditionMode(mode);
                if (ac.parameter < 0) {
                    errors.push_back(tw + ": unknown parameter '" + param + "'");
                    ok = false;
                } else if (!m || !modeFits(*m, c->parameters_[ac.parameter].type)) {
                    errors.push_back(tw + ": mode '" + mode + "' does not fit parameter '" + param + "'");
                    ok = false;
                } else {
                    ac.mode = *m;
                    tr.conditions.push_back(ac);
                }
            }
            if (!cj.is_array()) {
                errors.push_back(tw + ": \"conditions\" must be an array");
                ok = false;
            }
            // Giving an "exitTime" switches exit time on, and an explicit "hasExitTime" read
            // afterwards has the last word: 0.9 together with false ends up off. The order of
            // these reads therefore matters.
            tr.hasExitTime = t.contains("exitTime");
            ok = ok && optional(t, "exitTime", tr.exitTime, errors, tw) &&
                 optional(t, "hasExitTime", tr.hasExitTime, errors, tw) &&
                 optional(t, "duration", tr.duration, errors, tw) &&
                 optional(t, "fixedDuration", tr.hasFixedDuration, errors, tw) &&
                 optional(t, "offset", tr.offset, errors, tw) &&
                 optional(t, "canTransitionToSelf", tr.canTransitionToSelf, errors, tw);
            if (!ok) continue;
            // Must run before the next check. An Any State transition with only an exit time loses
            // it here and is then dropped for having no condition either.
            if (anyState && tr.hasExitTime) {
                errors.push_back(tw + ": Any State transitions have no exit time (ignored)");
                tr.hasExitTime = false;
            }
            if (tr.conditions.empty() && !tr.hasExitTime) {
                errors.push_back(tw + ": a transition needs a condition or an exit time (dropped)");
                continue;
            }
            tr.duration = std::max(0.0f, tr.duration);
            // src may be end() for an any-state transition, so it is dereferenced only in the
            // other branch, where the check above has proved it valid.
            if (anyState)
                layer.anyStateTransitions.push_back(std::move(tr));
            else
                layer.states[src->second].transitions.push_back(std::move(tr));
        }
        // emplace keeps an existing entry, so if two hashes in a layer collide, the first one
        // entered wins. The map is per layer, which lets layers reuse state names.
        std::unordered_map<int, int> byHash;
        for (size_t si = 0; si < layer.states.size(); ++si) {
            byHash.emplace(layer.states[si].fullPathHash, static_cast<int>(si));
            byHash.emplace(layer.states[si].nameHash, static_cast<int>(si));
        }
        // Pushed together with the layer, so one layer index serves both stateByHash_ and layers_.
        c->stateByHash_.push_back(std::move(byHash));
        c->layers_.push_back(std::move(layer));
    }
    return c;
}

// ---------------------------------------------------------------------------------------------------

AnimatorOverrideController::AnimatorOverrideController(
    std::shared_ptr<const RuntimeAnimatorController> controller)
    : base_(std::move(controller)) {
    // A null base is logged but still leaves a usable object: graph() returns the empty controller
    // and resolve() falls back to the original clip.
    if (!base_) log::Error("AnimatorOverrideController: no base controller");
    if (base_) name_ = base_->name() + " (override)";
}

// Passing an invalid clip removes the override, which brings back whatever the base supplies.
void AnimatorOverrideController::set(const std::string& originalClipName, const AnimationClip& clip) {
    if (clip.isValid())
        overrides_[originalClipName] = clip;
    else
        overrides_.erase(originalClipName);
}

// Searches the motions in the graph first and resolves the match, so the answer includes overrides
// made further down the chain, or the original if nothing replaces it. A name no state uses is
// looked up in this controller's own overrides, and an invalid clip means none was found.
AnimationClip AnimatorOverrideController::get(const std::string& originalClipName) const {
    for (const auto& layer : graph().layers())
        for (const auto& state : layer.states)
            if (state.motion.name == originalClipName) return resolve(state.motion);
    auto it = overrides_.find(originalClipName);
    return it == overrides_.end() ? AnimationClip{} : it->second;
}

const AnimatorController& AnimatorOverrideController::graph() const {
    return base_ ? base_->graph() : emptyController();
}

// The outermost override wins; otherwise the base is asked about the same original. A replacement
// is not resolved again: with Walk to Limp and Limp to Run, Walk gives Limp. The reference points
// into overrides_ or at the argument, so it must not outlive either, and changing that override
// affects it.
const AnimationClip& AnimatorOverrideController::resolve(const AnimationClip& original) const {
    if (!original.isValid()) return original;
    auto it = overrides_.find(original.name);
    if (it != overrides_.end()) return it->second;
    return base_ ? base_->resolve(original) : original;
}

// These names match the ones parameterType() reads from controller files; keep the two in step
// when adding a type.
HP_ENUM(AnimatorControllerParameterType)
    .value("Float", AnimatorControllerParameterType::Float)
    .value("Int", AnimatorControllerParameterType::Int)
    .value("Bool", AnimatorControllerParameterType::Bool)
    .value("Trigger", AnimatorControllerParameterType::Trigger);

HP_REFLECT(AnimatorControllerParameter)
    .field("name", &AnimatorControllerParameter::name)
    .field("nameHash", &AnimatorControllerParameter::nameHash)
    .field("type", &AnimatorControllerParameter::type)
    .field("defaultFloat", &AnimatorControllerParameter::defaultFloat)
    .field("defaultInt", &AnimatorControllerParameter::defaultInt)
    .field("defaultBool", &AnimatorControllerParameter::defaultBool);

}  // namespace hp
