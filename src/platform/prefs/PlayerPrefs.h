#pragma once
// Player preferences: small key/value settings (volume, last level, control scheme) that survive
// restarts. One PrefsStore per engine keeps them in `<dataDir>/prefs.sqlite`, one row per key with the
// kind of value it holds (int, float or text). Game code reads and writes them through the static
// PlayerPrefs facade, which forwards to the store the engine installed with PrefsStore::setCurrent.
//
// Durability: every write is committed (and synced) before the call returns, so a crash or a kill
// right after a write never loses it. There is no pending state and Save() has nothing to do.
//
// Failure never stops the game: an unusable folder makes the store keep values in memory for the run;
// a damaged file is moved aside (kept for inspection, never overwritten) and a fresh file is started.
// Both are reported through log::Error. The store is used from the main thread only.

#include <memory>
#include <string>

namespace hp {

class PrefsStore {
public:
    /// Opens or creates `dataDir + "/prefs.sqlite"`, creating dataDir when missing. When the folder or
    /// file cannot be used, logs an error naming the path and the reason and keeps values in memory.
    /// When the file is not a database or fails its integrity check, renames it to
    /// `prefs.sqlite.corrupt-<N>` (lowest N not yet taken), logs an error naming both paths and starts
    /// an empty file in its place.
    explicit PrefsStore(const std::string& dataDir);
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    /// Value stored under key as an int; `def` when the key is missing or holds a float or text.
    int getInt(const std::string& key, int def = 0) const;
    /// Stores an int under key, replacing any value of any kind; durable on return.
    void setInt(const std::string& key, int value);
    /// Value stored under key as a float; `def` when the key is missing or holds an int or text.
    /// NaN and infinities round-trip.
    float getFloat(const std::string& key, float def = 0.0f) const;
    /// Stores a float under key, replacing any value of any kind; durable on return.
    void setFloat(const std::string& key, float value);
    /// Text stored under key (bytes as given, embedded NULs kept); `def` when the key is missing or
    /// holds a number.
    std::string getString(const std::string& key, const std::string& def = "") const;
    /// Stores text under key, replacing any value of any kind; durable on return.
    void setString(const std::string& key, const std::string& value);
    /// True when key holds a value of any kind.
    bool hasKey(const std::string& key) const;
    enum class Kind { None, Int, Float, Text };
    /// The kind of value stored under key (None when missing).
    Kind kindOf(const std::string& key) const;
    /// Removes key; nothing happens when it is missing.
    void deleteKey(const std::string& key);
    /// Removes every key.
    void deleteAll();

    /// True when values go to the file; false when the store fell back to memory for this run.
    bool persistent() const;
    /// The file this store uses or tried to use (`dataDir + "/prefs.sqlite"`).
    const std::string& path() const;

    /// The store the PlayerPrefs facade forwards to, or nullptr when none is installed.
    static PrefsStore* current();
    /// Installs the store the facade forwards to (not owned; it must outlive its use). nullptr
    /// uninstalls it; the "no store" warning is then logged again on the next facade call.
    static void setCurrent(PrefsStore* store);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Static access for game code and scripts. With no current store, reads return the given default,
/// writes are dropped and the first such call logs one warning.
class PlayerPrefs {
public:
    /// PrefsStore::getInt on the current store; `def` with none.
    static int GetInt(const std::string& key, int def = 0);
    /// PrefsStore::setInt on the current store; dropped with none.
    static void SetInt(const std::string& key, int value);
    /// PrefsStore::getFloat on the current store; `def` with none.
    static float GetFloat(const std::string& key, float def = 0.0f);
    /// PrefsStore::setFloat on the current store; dropped with none.
    static void SetFloat(const std::string& key, float value);
    /// PrefsStore::getString on the current store; `def` with none.
    static std::string GetString(const std::string& key, const std::string& def = "");
    /// PrefsStore::setString on the current store; dropped with none.
    static void SetString(const std::string& key, const std::string& value);
    /// PrefsStore::hasKey on the current store; false with none.
    static bool HasKey(const std::string& key);
    /// PrefsStore::deleteKey on the current store; nothing with none.
    static void DeleteKey(const std::string& key);
    /// PrefsStore::deleteAll on the current store; nothing with none.
    static void DeleteAll();
    /// Does nothing: each write is already on disk when its call returns. Kept for game code that
    /// calls it at checkpoints.
    static void Save() {}
};

}  // namespace hp
