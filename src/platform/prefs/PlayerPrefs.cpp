#include "platform/prefs/PlayerPrefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/app/Log.h"

namespace hp {

namespace {

namespace fs = std::filesystem;

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Cached statements are reused, so every use must leave them reset and unbound, including on early
// returns; otherwise a read statement left mid-step would hold a read lock on the file.
class StmtUse {
public:
    explicit StmtUse(sqlite3_stmt* s) : s_(s) {}
    ~StmtUse() {
        if (!s_) return;
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    StmtUse(const StmtUse&) = delete;
    StmtUse& operator=(const StmtUse&) = delete;

private:
    sqlite3_stmt* s_;
};

constexpr const char* kKindInt = "int";
constexpr const char* kKindFloat = "float";
constexpr const char* kKindText = "text";

struct Statements {
    Stmt get, put, has, del, delAll;
};

enum class OpenStatus { Ok, Corrupt, Failed, ReadOnly };

struct Opened {
    OpenStatus status = OpenStatus::Failed;
    std::string reason;
    Db db;
    Statements st;
};

std::string dbReason(sqlite3* db, int rc) {
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int sysErr = db ? sqlite3_system_errno(db) : 0;
    if (sysErr != 0) reason += std::string(" (") + std::strerror(sysErr) + ")";
    return reason;
}

// Only these codes mean "the bytes are not a usable database"; anything else (permissions, I/O, a
// directory in the way) is an environment problem and the file must be left where it is.
bool isDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Opened fail(Opened o, OpenStatus status, std::string reason) {
    o.status = status;
    o.reason = std::move(reason);
    o.st = {};
    o.db.reset();
    return o;
}

bool prepare(sqlite3* db, const char* sql, Stmt& out, int& rc) {
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    out.reset(raw);
    return rc == SQLITE_OK;
}

Opened openAt(const std::string& file, bool inMemory) {
    Opened o;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    o.db.reset(raw);  // a failed open still hands back a handle that must be closed
    if (rc != SQLITE_OK) return fail(std::move(o), OpenStatus::Failed, dbReason(o.db.get(), rc));
    sqlite3* db = o.db.get();
    sqlite3_extended_result_codes(db, 1);
    // Another process (a second game instance) may hold the lock briefly while it writes.
    sqlite3_busy_timeout(db, 2000);

    // quick_check reads every page, so damage anywhere is found now rather than on some later read.
    Stmt check;
    if (!prepare(db, "PRAGMA quick_check", check, rc)) {
        return fail(std::move(o), isDamage(rc) ? OpenStatus::Corrupt : OpenStatus::Failed, dbReason(db, rc));
    }
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) {
        std::string reason = dbReason(db, rc);
        return fail(std::move(o), isDamage(rc) ? OpenStatus::Corrupt : OpenStatus::Failed, reason);
    }
    const unsigned char* verdict = sqlite3_column_text(check.get(), 0);
    std::string first = verdict ? reinterpret_cast<const char*>(verdict) : "";
    if (first != "ok") {
        // The verdict spans lines; the log takes one.
        std::replace(first.begin(), first.end(), '\n', ' ');
        return fail(std::move(o), OpenStatus::Corrupt, "integrity check: " + first);
    }
    check.reset();

    if (!inMemory && sqlite3_db_readonly(db, "main") == 1) {
        // Kept open: what it holds is still the player's progress and is read back.
        o.status = OpenStatus::ReadOnly;
        o.reason = "the file is read-only";
        return o;
    }

    char* err = nullptr;
    rc = sqlite3_exec(db,
                      "PRAGMA synchronous = FULL;"
                      "CREATE TABLE IF NOT EXISTS prefs ("
                      "  key TEXT PRIMARY KEY NOT NULL,"
                      "  kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'text')),"
                      "  value)",
                      nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string reason = err ? err : dbReason(db, rc);
        sqlite3_free(err);
        return fail(std::move(o), isDamage(rc) ? OpenStatus::Corrupt : OpenStatus::Failed, reason);
    }

    // A prefs table of some other layout makes these fail with a plain SQLITE_ERROR: the file is not
    // ours to read, so it is treated like damage and kept aside rather than silently ignored.
    bool ok = prepare(db, "SELECT kind, value FROM prefs WHERE key = ?1", o.st.get, rc) &&
              prepare(db,
                      "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                      "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                      o.st.put, rc) &&
              prepare(db, "SELECT 1 FROM prefs WHERE key = ?1", o.st.has, rc) &&
              prepare(db, "DELETE FROM prefs WHERE key = ?1", o.st.del, rc) &&
              prepare(db, "DELETE FROM prefs", o.st.delAll, rc);
    if (!ok) {
        int primary = rc & 0xff;
        bool damage = isDamage(rc) || primary == SQLITE_ERROR;
        std::string reason = "unexpected prefs table: " + dbReason(db, rc);
        return fail(std::move(o), damage ? OpenStatus::Corrupt : OpenStatus::Failed, reason);
    }
    o.status = OpenStatus::Ok;
    return o;
}

bool occupied(const std::string& p) {
    std::error_code ec;
    // symlink_status: a dangling link is still a name that a rename would replace.
    auto st = fs::symlink_status(p, ec);
    return ec ? ec != std::errc::no_such_file_or_directory : st.type() != fs::file_type::not_found;
}

// Returns the new name of the damaged file, or an empty string with `reason` set.
std::string moveAside(const std::string& file, std::string& reason) {
    std::string target;
    for (int n = 1; n <= 10000; ++n) {
        std::string candidate = file + ".corrupt-" + std::to_string(n);
        if (!occupied(candidate) && !occupied(candidate + "-journal") && !occupied(candidate + "-wal")) {
            target = candidate;
            break;
        }
    }
    if (target.empty()) {
        reason = "no free name for the damaged file";
        return {};
    }
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec) {
        reason = "cannot rename it to " + target + ": " + ec.message();
        return {};
    }
    // A journal left beside the damaged file belongs to it: left in place, SQLite would replay it into
    // the fresh file. It follows the file so the pair stays consistent for inspection.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::string side = file + suffix;
        if (!occupied(side)) continue;
        fs::rename(side, target + suffix, ec);
        if (ec) fs::remove(side, ec);
    }
    return target;
}

PrefsStore* g_currentStore = nullptr;
bool g_warnedNoStore = false;

PrefsStore* storeOrWarn() {
    if (!g_currentStore && !g_warnedNoStore) {
        g_warnedNoStore = true;
        log::Warning(
            "PlayerPrefs: no prefs store is installed; reads return defaults and writes are dropped");
    }
    return g_currentStore;
}

}  // namespace

struct PrefsStore::Impl {
    std::string path;
    bool persistent = false;
    Db db;
    Statements st;

    void adopt(Opened& o) {
        db = std::move(o.db);
        st = std::move(o.st);
    }

    void useMemory() {
        Opened o = openAt(":memory:", true);
        if (o.status == OpenStatus::Ok) {
            adopt(o);
        } else {
            log::Error("prefs: cannot start an in-memory store: {}; preferences are not kept", o.reason);
        }
        persistent = false;
    }

    // Copies every row of another store's prefs table into this one; the number of rows copied.
    int copyFrom(sqlite3* other) {
        Stmt rows;
        int rc = 0;
        if (!other || !st.put || !prepare(other, "SELECT key, kind, value FROM prefs", rows, rc)) return 0;
        int n = 0;
        while (sqlite3_step(rows.get()) == SQLITE_ROW) {
            sqlite3_stmt* s = st.put.get();
            StmtUse use(s);
            sqlite3_bind_value(s, 1, sqlite3_column_value(rows.get(), 0));
            sqlite3_bind_value(s, 2, sqlite3_column_value(rows.get(), 1));
            sqlite3_bind_value(s, 3, sqlite3_column_value(rows.get(), 2));
            n += sqlite3_step(s) == SQLITE_DONE;
        }
        return n;
    }

    void reportFailure(const char* what, const std::string& key, int rc) const {
        log::Error("prefs: cannot {} '{}' in {}: {}", what, key, persistent ? path : std::string("memory"),
                   dbReason(db.get(), rc));
    }

    // Runs a write statement whose parameters are bound; reports a failure and returns false.
    bool run(sqlite3_stmt* s, const char* what, const std::string& key) const {
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) return true;
        reportFailure(what, key, rc);
        return false;
    }

    void put(const std::string& key, const char* kind, const auto& bindValue) {
        sqlite3_stmt* s = st.put.get();
        if (!s) return;
        StmtUse use(s);
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, kind, -1, SQLITE_STATIC);
        bindValue(s, 3);
        run(s, "write", key);
    }

    // Steps the lookup for key; true with the row current when the key exists with `kind`.
    bool find(sqlite3_stmt* s, const std::string& key, const char* kind) const {
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) return false;
        if (rc != SQLITE_ROW) {
            reportFailure("read", key, rc);
            return false;
        }
        const unsigned char* k = sqlite3_column_text(s, 0);
        return k && std::strcmp(reinterpret_cast<const char*>(k), kind) == 0;
    }
};

PrefsStore::PrefsStore(const std::string& dataDir) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.path = dataDir + "/prefs.sqlite";
    if (dataDir.empty()) {
        log::Warning("prefs: no data folder given; preferences are kept in memory for this run");
        m.useMemory();
        return;
    }

    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        log::Error(
            "prefs: cannot open {}: cannot create folder {}: {}; preferences are kept in memory for "
            "this run",
            m.path, dataDir, ec.message());
        m.useMemory();
        return;
    }

    Opened o = openAt(m.path, false);
    if (o.status == OpenStatus::Corrupt) {
        std::string reason;
        std::string aside = moveAside(m.path, reason);
        if (aside.empty()) {
            log::Error("prefs: {} is damaged ({}) and {}; preferences are kept in memory for this run",
                       m.path, o.reason, reason);
            m.useMemory();
            return;
        }
        log::Error("prefs: {} is damaged ({}); moved it to {} and started a fresh store", m.path, o.reason,
                   aside);
        o = openAt(m.path, false);
    }
    if (o.status == OpenStatus::ReadOnly) {
        m.useMemory();
        int copied = m.copyFrom(o.db.get());
        log::Error(
            "prefs: {} is read-only: its {} saved values are read, but changes are kept in memory for "
            "this run only and lost when it ends",
            m.path, copied);
        return;
    }
    if (o.status != OpenStatus::Ok) {
        log::Error("prefs: cannot open {}: {}; preferences are kept in memory for this run", m.path,
                   o.reason);
        m.useMemory();
        return;
    }
    m.adopt(o);
    m.persistent = true;
}

PrefsStore::~PrefsStore() {
    // A store destroyed while installed would leave the facade pointing at freed memory.
    if (g_currentStore == this) g_currentStore = nullptr;
}

int PrefsStore::getInt(const std::string& key, int def) const {
    sqlite3_stmt* s = impl_->st.get.get();
    if (!s) return def;
    StmtUse use(s);
    if (!impl_->find(s, key, kKindInt)) return def;
    sqlite3_int64 v = sqlite3_column_int64(s, 1);
    if (v < INT_MIN || v > INT_MAX) return def;
    return static_cast<int>(v);
}

void PrefsStore::setInt(const std::string& key, int value) {
    impl_->put(key, kKindInt, [value](sqlite3_stmt* s, int i) { sqlite3_bind_int64(s, i, value); });
}

float PrefsStore::getFloat(const std::string& key, float def) const {
    sqlite3_stmt* s = impl_->st.get.get();
    if (!s) return def;
    StmtUse use(s);
    if (!impl_->find(s, key, kKindFloat)) return def;
    // SQLite stores a NaN double as NULL; setFloat relies on that to keep NaN.
    if (sqlite3_column_type(s, 1) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(sqlite3_column_double(s, 1));
}

void PrefsStore::setFloat(const std::string& key, float value) {
    impl_->put(key, kKindFloat, [value](sqlite3_stmt* s, int i) {
        if (std::isnan(value)) {
            sqlite3_bind_null(s, i);
        } else {
            sqlite3_bind_double(s, i, static_cast<double>(value));
        }
    });
}

std::string PrefsStore::getString(const std::string& key, const std::string& def) const {
    sqlite3_stmt* s = impl_->st.get.get();
    if (!s) return def;
    StmtUse use(s);
    if (!impl_->find(s, key, kKindText)) return def;
    // Ask for the text before its length: the conversion may change the byte count.
    const unsigned char* text = sqlite3_column_text(s, 1);
    int bytes = sqlite3_column_bytes(s, 1);
    if (!text) return std::string();
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

void PrefsStore::setString(const std::string& key, const std::string& value) {
    impl_->put(key, kKindText, [&value](sqlite3_stmt* s, int i) {
        sqlite3_bind_text(s, i, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
}

bool PrefsStore::hasKey(const std::string& key) const {
    sqlite3_stmt* s = impl_->st.has.get();
    if (!s) return false;
    StmtUse use(s);
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) impl_->reportFailure("read", key, rc);
    return false;
}

PrefsStore::Kind PrefsStore::kindOf(const std::string& key) const {
    sqlite3_stmt* s = impl_->st.get.get();
    if (!s) return Kind::None;
    StmtUse use(s);
    if (impl_->find(s, key, kKindInt)) return Kind::Int;
    sqlite3_reset(s);
    if (impl_->find(s, key, kKindFloat)) return Kind::Float;
    sqlite3_reset(s);
    if (impl_->find(s, key, kKindText)) return Kind::Text;
    return Kind::None;
}

void PrefsStore::deleteKey(const std::string& key) {
    sqlite3_stmt* s = impl_->st.del.get();
    if (!s) return;
    StmtUse use(s);
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    impl_->run(s, "delete", key);
}

void PrefsStore::deleteAll() {
    sqlite3_stmt* s = impl_->st.delAll.get();
    if (!s) return;
    StmtUse use(s);
    impl_->run(s, "delete", "*");
}

bool PrefsStore::persistent() const {
    return impl_->persistent;
}

const std::string& PrefsStore::path() const {
    return impl_->path;
}

PrefsStore* PrefsStore::current() {
    return g_currentStore;
}

void PrefsStore::setCurrent(PrefsStore* store) {
    g_currentStore = store;
    g_warnedNoStore = false;
}

int PlayerPrefs::GetInt(const std::string& key, int def) {
    PrefsStore* s = storeOrWarn();
    return s ? s->getInt(key, def) : def;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    if (PrefsStore* s = storeOrWarn()) s->setInt(key, value);
}

float PlayerPrefs::GetFloat(const std::string& key, float def) {
    PrefsStore* s = storeOrWarn();
    return s ? s->getFloat(key, def) : def;
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
    if (PrefsStore* s = storeOrWarn()) s->setFloat(key, value);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
    PrefsStore* s = storeOrWarn();
    return s ? s->getString(key, def) : def;
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    if (PrefsStore* s = storeOrWarn()) s->setString(key, value);
}

bool PlayerPrefs::HasKey(const std::string& key) {
    PrefsStore* s = storeOrWarn();
    return s && s->hasKey(key);
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    if (PrefsStore* s = storeOrWarn()) s->deleteKey(key);
}

void PlayerPrefs::DeleteAll() {
    if (PrefsStore* s = storeOrWarn()) s->deleteAll();
}

}  // namespace hp
