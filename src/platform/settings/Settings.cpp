/*
 * Turns layered JSON text into one flat map of strings, parses those strings as numbers or
 * booleans when they are read, and gives scripts two commands to change and check them. A file
 * goes through loadFile, loadText and flatten into a temporary map and only then over the store's
 * own, so the last load or set of a key wins. SettingsSystem owns the store and loads two files
 * into it as it is constructed; the Settings functions look that store up on each call. Values
 * printed by the typed readers, set and the script check go through loggable first.
 */
#include "platform/settings/Settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/app/Log.h"
#include "platform/core/JsonText.h"
#include "platform/script/ScriptRunner.h"

namespace hp {

namespace {

using json = nlohmann::json;

// Settings are a few levels of named groups; anything deeper is not a settings file.
constexpr int kMaxSettingsDepth = 64;

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a signed char gives for bytes above 127.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Strings are unwrapped because dump() would keep their quotes and escapes, and null is handled
// apart because dump() would give the word null.
std::string scalarText(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    return v.dump();
}

// Flattens `node` into `out` under `prefix`; warnings name the origin and the key only.
// `key` is the dotted path of `node` and is restored before returning: one buffer serves every level,
// so a deep file costs its length, not its length times its depth.
void flatten(const json& node, std::string& key, const std::string& origin,
             std::map<std::string, std::string>& out) {
    // base is the length of the parent's path, and key is cut back to it before each member is
    // added. With key at "ads" base is 3, so after "ads.unity" the next member starts from "ads"
    // again. At the top level base is 0 and no dot is written.
    const size_t base = key.size();
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string& name = it.key();
        // The name is tested before the value is looked at, so one '#' drops a whole group.
        if (!name.empty() && name[0] == '#') continue;
        key.resize(base);
        if (base) key += '.';
        key += name;
        const json& v = it.value();
        if (v.is_object()) {
            flatten(v, key, origin, out);
        } else if (v.is_array()) {
            // An empty array passes this test, as all_of is true for no items, and is stored as an
            // empty string.
            bool scalars = std::all_of(v.begin(), v.end(),
                                       [](const json& e) { return !e.is_object() && !e.is_array(); });
            if (!scalars) {
                log::Warning("settings: {}: '{}' is a list of lists or objects; skipped", origin, key);
                continue;
            }
            std::string joined;
            // Items are joined as they stand, so ["a,b", "c"] and ["a", "b", "c"] both give a,b,c.
            for (size_t i = 0; i < v.size(); ++i) joined += (i ? "," : "") + scalarText(v[i]);
            out[key] = joined;
        } else {
            // A member literally named "a.b" shares its key with b inside a. The json type
            // iterates names in sorted order, so "a" is flattened first and the literal "a.b" then
            // replaces its value.
            out[key] = scalarText(v);
        }
    }
    key.resize(base);
}

std::string trim(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return "";
    // No npos test is needed here, since a has already found a character to keep. For " 42 " a is
    // 1 and b is 2, giving a length of 2.
    size_t b = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(a, b - a + 1));
}

}  // namespace

// ---- SettingsStore ----

bool SettingsStore::isSecret(std::string_view key) {
    // The whole dotted path is searched, so a group's name is enough to hide what lies under it,
    // as in "tokens.count".
    std::string k = lower(key);
    return k.find("key") != std::string::npos || k.find("secret") != std::string::npos ||
           k.find("token") != std::string::npos;
}

std::string SettingsStore::loggable(std::string_view key, std::string_view value) {
    if (isSecret(key)) return "<hidden>";
    return "\"" + std::string(value) + "\"";
}

bool SettingsStore::loadText(std::string_view text, const std::string& origin) {
    std::string why;
    json doc = parseJsonText(text, &why, kMaxSettingsDepth);
    if (doc.is_discarded()) {
        log::Error("settings: {} is not valid JSON ({}); ignored", origin, why);
        return false;
    }
    if (!doc.is_object()) {
        log::Error("settings: {} does not hold a JSON object; ignored", origin);
        return false;
    }
    // A separate map makes the logged count that of this source alone, including keys that replace
    // older ones.
    std::map<std::string, std::string> loaded;
    std::string key;
    flatten(doc, key, origin, loaded);
    for (auto& [k, v] : loaded) values_[k] = std::move(v);
    log::Info("settings: {} values from {}", loaded.size(), origin);
    return true;
}

bool SettingsStore::loadFile(const std::string& path, bool required) {
    std::error_code ec;
    // The error_code overload reports trouble as false instead of throwing, and a directory is
    // turned down here too. With required false this exit is silent, while the failures further
    // down are logged in either case.
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (required) log::Error("settings: {} does not exist or is not a file", path);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log::Error("settings: {} cannot be read", path);
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return loadText(ss.str(), path);
}

std::string SettingsStore::get(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    return it == values_.end() ? def : it->second;
}

bool SettingsStore::has(const std::string& key) const {
    return values_.count(key) > 0;
}

int SettingsStore::getInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    std::string t = trim(it->second);
    int v = 0;
    // from_chars skips no blanks, hence the trim, and stops at the first character it cannot use.
    // Comparing end with the end of the text is what refuses "12px" and "3.5"; a number too large
    // for int sets err.
    auto [end, err] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || err != std::errc() || end != t.data() + t.size()) {
        log::Warning("settings: {} = {} is not a whole number; using {}", key, loggable(key, it->second),
                     def);
        return def;
    }
    return v;
}

float SettingsStore::getFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    std::string t = trim(it->second);
    char* end = nullptr;
    // strtof gives an infinity for "1e99" and also reads "inf" and "nan", which isfinite then
    // refuses. For empty text end stays null, and the empty test below settles that case before
    // end is compared.
    float v = t.empty() ? 0.0f : std::strtof(t.c_str(), &end);
    if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v)) {
        log::Warning("settings: {} = {} is not a number; using {}", key, loggable(key, it->second), def);
        return def;
    }
    return v;
}

bool SettingsStore::getBool(const std::string& key, bool def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    // Only the copy is trimmed and lowered, so the warning shows the value as stored. An empty
    // value matches neither list and gives def with a warning, unlike a missing key.
    std::string t = lower(trim(it->second));
    if (t == "true" || t == "1" || t == "yes" || t == "on") return true;
    if (t == "false" || t == "0" || t == "no" || t == "off") return false;
    log::Warning("settings: {} = {} is not true or false; using {}", key, loggable(key, it->second), def);
    return def;
}

void SettingsStore::set(const std::string& key, const std::string& value) {
    values_[key] = value;
    log::Info("settings: {} = {}", key, loggable(key, value));
}

// ---- SettingsSystem ----

SettingsSystem::SettingsSystem(Engine& engine) {
    std::string defaults = engine.root() + "/config/settings.json";
    if (!store_.loadFile(defaults, false)) {
        std::error_code ec;
        // loadFile also returns false for a file it could not read or parse, which has logged its
        // own error by then; the second look keeps this note for a file that is absent.
        if (!std::filesystem::exists(defaults, ec)) log::Info("settings: no default file at {}", defaults);
    }
    store_.loadFile(engine.dataDir() + "/settings.json", false);
}

// Before every other system, so their constructors may read settings.
HP_ENGINE_SYSTEM(SettingsSystem, 10);

// ---- Settings facade ----

SettingsStore* Settings::current() {
    // The result is null without an engine or without its SettingsSystem, so callers must test it.
    // The store lives inside that system, so look it up again rather than keep the pointer beyond
    // the engine.
    Engine* e = Engine::tryCurrent();
    SettingsSystem* s = e ? e->system<SettingsSystem>() : nullptr;
    return s ? &s->store() : nullptr;
}

std::string Settings::Get(const std::string& key, const std::string& def) {
    SettingsStore* s = current();
    return s ? s->get(key, def) : def;
}

int Settings::GetInt(const std::string& key, int def) {
    SettingsStore* s = current();
    return s ? s->getInt(key, def) : def;
}

float Settings::GetFloat(const std::string& key, float def) {
    SettingsStore* s = current();
    return s ? s->getFloat(key, def) : def;
}

bool Settings::GetBool(const std::string& key, bool def) {
    SettingsStore* s = current();
    return s ? s->getBool(key, def) : def;
}

bool Settings::Has(const std::string& key) {
    SettingsStore* s = current();
    return s && s->has(key);
}

void Settings::Set(const std::string& key, const std::string& value) {
    if (SettingsStore* s = current()) {
        s->set(key, value);
    } else {
        log::Warning("settings: no engine is running; {} not set", key);
    }
}

bool Settings::LoadFile(const std::string& path) {
    SettingsStore* s = current();
    if (!s) {
        log::Warning("settings: no engine is running; {} not loaded", path);
        return false;
    }
    return s->loadFile(path, true);
}

// ---- script command ----

namespace {

// The text after the first token of `rest` (the NAME), trimmed and unquoted.
std::string valueAfterName(const std::string& rest, const std::string& name) {
    // Trimming comes before unquoting, so blanks inside the quotes survive. With nothing after the
    // name the result is empty, which lets a script set or expect an empty value by giving the
    // name alone.
    std::string value = trim(std::string_view(rest).substr(rest.find(name) + name.size()));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

// The bool exists to make the lambda run while this file's statics are initialised, which
// registers both commands without a call from elsewhere.
[[maybe_unused]] const bool kSettingCommands = [] {
    ScriptRunner::addCommand(
        "setting",
        "setting NAME VALUE                      override a settings value for the rest of the run",
        [](ScriptRunner&, const std::vector<std::string>& args,
           const std::string& rest) -> std::optional<std::string> {
            if (args.empty()) return "usage: setting NAME VALUE";
            SettingsStore* s = Settings::current();
            if (!s) return "no engine is running";
            s->set(args[0], valueAfterName(rest, args[0]));
            return std::nullopt;
        });
    ScriptRunner::addCommand(
        "expect setting", "expect setting NAME VALUE               a settings value (exact text)",
        [](ScriptRunner& r, const std::vector<std::string>& args,
           const std::string& rest) -> std::optional<std::string> {
            if (args.empty()) return "usage: expect setting NAME VALUE";
            SettingsStore* s = Settings::current();
            if (!s) return "no engine is running";
            const std::string& key = args[0];
            std::string want = valueAfterName(rest, key);
            // Tested apart from get, which gives "" for an absent key and would let it pass when
            // the expected text is empty.
            if (!s->has(key)) {
                r.expectation(false, "expected setting " + key + " = " + SettingsStore::loggable(key, want) +
                                         "; " + key + " is not set");
            } else {
                std::string got = s->get(key);
                r.expectation(got == want, "expected setting " + key + " = " +
                                               SettingsStore::loggable(key, want) + ", got " +
                                               SettingsStore::loggable(key, got));
            }
            // A mismatch has already been counted by expectation, so the handler still reports
            // success; a returned message would fail the line as one that cannot be run.
            return std::nullopt;
        });
    return true;
}();

}  // namespace

}  // namespace hp
