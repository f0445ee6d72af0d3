#pragma once
// Configuration values: store link prefixes, analytics endpoint and ids, advertising ids and keys, the
// more-apps address, and the desktop simulation knobs of the outside services. Every value is a string
// under a dotted key ("analytics.collect_url"); typed readers parse on demand.
//
// Files are JSON objects; nested objects flatten into dotted keys ({"ads": {"unity": {"game_id": ""}}}
// gives "ads.unity.game_id"). Strings are taken as they are, numbers and booleans as their JSON text
// ("3", "0.5", "true"), null as "", arrays of scalars as their items joined by "," and members whose
// name starts with '#' are comments and skipped. Other arrays are skipped with a warning.
//
// Layers, later over earlier: `<root>/config/settings.json` (the documented defaults kept in the
// repository), `<persistentDataPath>/settings.json` (the player's or tester's override), files loaded
// later (`hallpass --settings FILE`), then run-time Set() calls (the script command `setting NAME
// VALUE`). One SettingsStore per engine; game code reads it through the static Settings facade.
//
// Secrets: a key whose name contains "key", "secret" or "token" (any case) never has its value written
// to the log; lines about it name the key only. Used from the main thread only.

#include <map>
#include <string>
#include <string_view>

#include "platform/core/Engine.h"

namespace hp {

class SettingsStore {
public:
    SettingsStore() = default;

    /// Merges the values of a JSON file over the current ones. A missing file returns false and logs an
    /// error only when `required`; an unreadable or invalid file (or one whose top level is not an
    /// object) logs an error naming the path and returns false, leaving every value unchanged.
    bool loadFile(const std::string& path, bool required);
    /// Merges the values of JSON text; `origin` names it in log lines. False (values unchanged, error
    /// logged) when the text is not a JSON object.
    bool loadText(std::string_view json, const std::string& origin);

    /// The value under key, or `def` when the key is missing (an empty value is a value).
    std::string get(const std::string& key, const std::string& def = "") const;
    /// The value parsed as a whole decimal integer; `def` (with a warning) when it does not parse or
    /// is out of range; `def` silently when missing.
    int getInt(const std::string& key, int def = 0) const;
    /// The value parsed as a finite decimal number; `def` (with a warning) when it does not parse.
    float getFloat(const std::string& key, float def = 0.0f) const;
    /// true for "true", "1", "yes", "on"; false for "false", "0", "no", "off" (any case); `def`
    /// otherwise (with a warning when the value is neither).
    bool getBool(const std::string& key, bool def = false) const;
    /// True when the key holds a value (possibly empty).
    bool has(const std::string& key) const;
    /// Sets a value for the rest of the run (not written to any file); logs the key and, unless the
    /// key is secret, the value.
    void set(const std::string& key, const std::string& value);
    /// Every value, by key.
    const std::map<std::string, std::string>& values() const { return values_; }

    /// True when the key's name contains "key", "secret" or "token" in any case.
    static bool isSecret(std::string_view key);
    /// The value as it may appear in a log line: "<hidden>" for secret keys, else the value quoted.
    static std::string loggable(std::string_view key, std::string_view value);

private:
    std::map<std::string, std::string> values_;
};

/// The engine's settings, loaded when the engine starts: the defaults from `<root>/config/settings.json`
/// (a missing file is noted in the log, not an error), then `<dataDir>/settings.json` when present.
class SettingsSystem final : public EngineSystem {
public:
    explicit SettingsSystem(Engine& engine);
    SettingsStore& store() { return store_; }

private:
    SettingsStore store_;
};

/// Static access to the current engine's settings. With no engine running, readers return their
/// default and writers are ignored (with a warning).
class Settings {
public:
    /// See SettingsStore::get.
    static std::string Get(const std::string& key, const std::string& def = "");
    /// See SettingsStore::getInt.
    static int GetInt(const std::string& key, int def = 0);
    /// See SettingsStore::getFloat.
    static float GetFloat(const std::string& key, float def = 0.0f);
    /// See SettingsStore::getBool.
    static bool GetBool(const std::string& key, bool def = false);
    /// See SettingsStore::has; false with no engine.
    static bool Has(const std::string& key);
    /// See SettingsStore::set.
    static void Set(const std::string& key, const std::string& value);
    /// Merges a file over the current values (the --settings option); missing files are errors.
    /// Returns false when nothing was loaded.
    static bool LoadFile(const std::string& path);
    /// The current engine's store, or nullptr.
    static SettingsStore* current();
};

}  // namespace hp
