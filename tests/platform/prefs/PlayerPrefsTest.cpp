/*
 * Opens PrefsStore objects on a throwaway folder and checks what they answer, mostly by opening
 * the same folder again. The fixture makes the folder, captures the log so that errors can be
 * counted, and clears the current store afterwards. Stores that are to be reopened live in inner
 * scopes, so that one is destroyed before the next starts. Helpers write damaged or foreign files
 * for a store to meet, and the PlayerPrefs facade is tried both with and without a store behind
 * it.
 */
#include "platform/prefs/PlayerPrefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/app/Log.h"

namespace hp {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes unchanged, so a database can be compared whole with its moved copy.
// A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream closes on return, so a store opened afterwards sees
// all the bytes.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

class PrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "hp-prefs-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and tmpl
        // holds the real folder name only after this call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        // Only the path is set; the folder is not created, so a store opened on it has to do that.
        dir = (root / "data").string();
        log::addSink(capture);
    }
    void TearDown() override {
        log::removeSink(*capture);
        // The current store is shared by the whole process, so it is cleared to keep one test from
        // reaching into the next.
        PrefsStore::setCurrent(nullptr);
        fs::remove_all(root);
    }
    fs::path file() const { return fs::path(dir) / "prefs.sqlite"; }
    int errorCount() const {
        int n = 0;
        for (const auto& l : capture->lines) n += l.level == LogLevel::Error;
        return n;
    }

    fs::path root;
    std::string dir;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
};

TEST_F(PrefsStoreTest, ValuesOfEveryKindSurviveReopen) {
    // Pasted into a statement, this key would end the string and run as SQL. It has to come back
    // as plain data.
    const std::string hostileKey = "k'); DROP TABLE prefs; --";
    // The explicit length 5 keeps the NUL in the middle: a, NUL, b and two quotes. Without it the
    // text would end after the a.
    const std::string textWithNul("a\0b\"'", 5);
    {
        PrefsStore store(dir);
        ASSERT_TRUE(store.persistent());
        store.setInt("min", INT_MIN);
        store.setInt("max", INT_MAX);
        store.setFloat("volume", 0.1f);
        // SQLite stores a bound NaN as NULL, so a NaN does not come back from a plain round trip
        // as a double.
        store.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.setFloat("-inf", -std::numeric_limits<float>::infinity());
        store.setString(hostileKey, textWithNul);
        store.setString("empty", "");
    }
    PrefsStore store(dir);
    EXPECT_EQ(store.getInt("min", 0), INT_MIN);
    EXPECT_EQ(store.getInt("max", 0), INT_MAX);
    EXPECT_EQ(store.getFloat("volume", 0.0f), 0.1f);  // exact: float -> double -> float is lossless
    // NaN is unequal even to itself, so it cannot be compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(store.getFloat("nan", 1.0f)));
    EXPECT_EQ(store.getFloat("-inf", 0.0f), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(store.getString(hostileKey, "def"), textWithNul);
    // The default differs from the stored value, which tells an empty string apart from a missing
    // key.
    EXPECT_EQ(store.getString("empty", "def"), "");
    EXPECT_TRUE(store.hasKey("empty"));
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(PrefsStoreTest, MissingKeyOrOtherKindReadsTheDefault) {
    PrefsStore store(dir);
    store.setInt("i", 5);
    store.setFloat("f", 2.5f);
    // Looks like a number on purpose: getInt must still give its default and not 12.
    store.setString("s", "12");

    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        const char* asString;
    };
    // Defaults: -1, -1.5f, "def". Only the stored kind may answer; no conversion between kinds.
    const Case cases[] = {
        {"i", 5, -1.5f, "def"},
        {"f", -1, 2.5f, "def"},
        {"s", -1, -1.5f, "12"},
        {"missing", -1, -1.5f, "def"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.getInt(c.key, -1), c.asInt);
        EXPECT_EQ(store.getFloat(c.key, -1.5f), c.asFloat);
        EXPECT_EQ(store.getString(c.key, "def"), c.asString);
    }
    EXPECT_FALSE(store.hasKey("missing"));
}

TEST_F(PrefsStoreTest, WritesReplaceKindAndDeletesPersist) {
    {
        PrefsStore store(dir);
        store.setInt("a", 1);
        // The second write changes the kind of the key, so the old integer must not be found
        // behind the text.
        store.setString("a", "now text");
        store.setInt("b", 2);
        store.setInt("c", 3);
        store.deleteKey("b");
        store.deleteKey("never-there");
        EXPECT_EQ(store.getInt("a", -1), -1);
        EXPECT_FALSE(store.hasKey("b"));
    }
    {
        // A second store shows that the replacement and the delete reached the file and not just
        // memory; the third one below does the same for deleteAll.
        PrefsStore store(dir);
        EXPECT_EQ(store.getString("a", ""), "now text");
        EXPECT_FALSE(store.hasKey("b"));
        EXPECT_EQ(store.getInt("c", -1), 3);
        store.deleteAll();
    }
    PrefsStore store(dir);
    EXPECT_FALSE(store.hasKey("a"));
    EXPECT_FALSE(store.hasKey("c"));
}

TEST_F(PrefsStoreTest, WriteSurvivesKillOfTheWritingProcess) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must not run on into the checks below, or the test would continue in two
    // processes. The kill ends it, with _exit as the fallback.
    if (pid == 0) {
        // No destructor, no close, no flush at exit: only what each call already committed counts.
        PrefsStore store(dir);
        store.setInt("level", 7);
        store.setString("name", "Ada");
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child that ended in another way would not show that the values survive a kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    PrefsStore store(dir);
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(store.getInt("level", -1), 7);
    EXPECT_EQ(store.getString("name", ""), "Ada");
    EXPECT_EQ(errorCount(), 0);
}

// Builds a real database at `path` and damages one of its b-tree pages.
void writeDamagedDatabase(const fs::path& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Each of the 300 rows holds 200 random bytes as 400 hex characters, about 120,000 characters
    // in all, so the data spreads over many pages of 4096 bytes.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA page_size = 4096;"
                           "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                           "INSERT INTO prefs SELECT 'k' || i, 'text', hex(randomblob(200)) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the bytes are read and rewritten, so that SQLite no longer holds the file.
    sqlite3_close(db);
    std::string bytes = readFile(path);
    ASSERT_GT(bytes.size(), 4u * 4096u);
    // Overwrites the first 64 bytes of the fourth page, offsets 12288 to 12351, where a b-tree
    // page keeps its header. The first page stays whole, so the file still looks like a database
    // from its start.
    for (size_t i = 3 * 4096; i < 3 * 4096 + 64; ++i) bytes[i] = '\xff';
    writeFile(path, bytes);
}

// An undamaged database whose prefs table lacks the key, kind and value columns. The store has to
// set it aside just like a broken one.
void writeForeignDatabase(const fs::path& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE prefs (name TEXT); INSERT INTO prefs VALUES ('x');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(PrefsStoreTest, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"text file", [](const fs::path& p) { writeFile(p, "volume=3\nname=Ada\n"); }},
        {"header then junk",
         [](const fs::path& p) {
             // The length 16 includes the closing NUL of SQLite's header string, so the file
             // starts like a real database and only what follows is junk.
             writeFile(p, std::string("SQLite format 3\0", 16) + std::string(4000, 'J'));
         }},
        {"damaged page", writeDamagedDatabase},
        {"foreign table layout", writeForeignDatabase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        capture->clear();
        c.make(file());
        const std::string original = readFile(file());
        // An earlier damaged file must not be overwritten.
        const fs::path earlier = file().string() + ".corrupt-1";
        writeFile(earlier, "earlier");
        // Number 1 is taken by the earlier file, so the next free one is 2.
        const fs::path aside = file().string() + ".corrupt-2";
        {
            PrefsStore store(dir);
            EXPECT_TRUE(store.persistent());
            // The damaged-page database holds a key k1; finding it here would mean that its rows
            // had been carried over.
            EXPECT_FALSE(store.hasKey("k1"));
            store.setInt("fresh", 1);
        }
        EXPECT_EQ(readFile(earlier), "earlier");
        EXPECT_EQ(readFile(aside), original);
        // A single error has to name both the original path and the place the file was moved to.
        ASSERT_EQ(errorCount(), 1);
        EXPECT_TRUE(capture->contains(file().string()));
        EXPECT_TRUE(capture->contains(aside.string()));

        capture->clear();
        // Opening again without an error shows that the replacement is a sound database on disk
        // and is not set aside in turn.
        PrefsStore reopened(dir);
        EXPECT_EQ(reopened.getInt("fresh", 0), 1);
        EXPECT_EQ(errorCount(), 0);
    }
}

TEST_F(PrefsStoreTest, UnusableFolderFallsBackToMemoryWithAnError) {
    struct Case {
        const char* name;
        std::string dataDir;
        void (*prepare)(const fs::path& root);
    };
    // Made of files in the way rather than permissions, which do not stop root.
    const Case cases[] = {
        {"data folder is a file", (root / "plain").string(),
         [](const fs::path& r) { writeFile(r / "plain", "x"); }},
        {"parent is a file", (root / "plain" / "sub").string(),
         [](const fs::path& r) { writeFile(r / "plain", "x"); }},
        {"prefs file is a folder", (root / "d").string(),
         [](const fs::path& r) { fs::create_directories(r / "d" / "prefs.sqlite"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share these two names, once as a file and once as a folder, so leftovers would
        // get in the way of the next one.
        fs::remove_all(root / "plain");
        fs::remove_all(root / "d");
        capture->clear();
        c.prepare(root);

        PrefsStore store(c.dataDir);
        EXPECT_FALSE(store.persistent());
        ASSERT_EQ(errorCount(), 1);
        EXPECT_TRUE(capture->contains(c.dataDir + "/prefs.sqlite"));

        store.setInt("volume", 4);
        store.setString("name", "Ada");
        EXPECT_EQ(store.getInt("volume", 0), 4);
        EXPECT_EQ(store.getString("name", ""), "Ada");
        // Still the one error from opening: writes that go to memory do not log again.
        EXPECT_EQ(errorCount(), 1);
    }
    // Nothing was moved aside: only damaged databases are.
    EXPECT_TRUE(fs::is_directory(root / "d" / "prefs.sqlite"));
}

TEST_F(PrefsStoreTest, FacadeForwardsToCurrentStoreAndDefaultsWithoutOne) {
    PrefsStore::setCurrent(nullptr);
    PlayerPrefs::SetInt("lost", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("lost", 9), 9);
    EXPECT_EQ(PlayerPrefs::GetString("lost", "d"), "d");
    EXPECT_FALSE(PlayerPrefs::HasKey("lost"));
    int warnings = 0;
    for (const auto& l : capture->lines) warnings += l.level == LogLevel::Warning;
    // Four calls ran without a store, yet the log holds a single warning.
    EXPECT_EQ(warnings, 1);

    {
        PrefsStore store(dir);
        // Passes a plain pointer; the store still belongs to this scope and ends with it.
        PrefsStore::setCurrent(&store);
        PlayerPrefs::SetInt("lives", 3);
        PlayerPrefs::SetFloat("volume", 0.5f);
        PlayerPrefs::SetString("name", "Ada");
        PlayerPrefs::Save();
        EXPECT_EQ(store.getInt("lives", 0), 3);
        EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.5f);
        EXPECT_EQ(PlayerPrefs::GetString("name"), "Ada");
        PlayerPrefs::DeleteKey("lives");
        EXPECT_FALSE(store.hasKey("lives"));
        PlayerPrefs::DeleteAll();
        EXPECT_FALSE(PlayerPrefs::HasKey("name"));
    }
    // The destroyed store uninstalled itself instead of leaving the facade dangling.
    EXPECT_EQ(PrefsStore::current(), nullptr);
}

TEST_F(PrefsStoreTest, AReadOnlyStoreIsStillReadAndSaysSoOnce) {
    {
        PrefsStore store(dir);
        store.setInt("Cash", 4200);
        store.setString("CurrentEnv", "School");
    }
    // Made immutable (file permissions do not stop root); skipped where the file system cannot.
    const std::string f = file().string();
    if (std::system(("chattr +i '" + f + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "chattr +i not available";
    // Clears the flag when the test body ends, which is before TearDown. An immutable file could
    // not be removed along with the folder.
    struct Undo {
        std::string f;
        ~Undo() { std::system(("chattr -i '" + f + "' 2>/dev/null").c_str()); }
    } undo{f};
    {
        PrefsStore store(dir);
        EXPECT_EQ(store.getInt("Cash", 0), 4200) << "the saved progress is not hidden";
        EXPECT_EQ(store.getString("CurrentEnv", ""), "School");
        store.setInt("Cash", 5200);
        EXPECT_EQ(store.getInt("Cash", 0), 5200) << "changes hold for the run";
        EXPECT_EQ(errorCount(), 1) << "one line says so";
        EXPECT_TRUE(
            capture->contains("is read-only: its 2 saved values are read, but changes are kept in memory"));
    }
    // Cleared here already so that the last store opens an ordinary file. It must read 4200, since
    // the 5200 lived only in the memory of the store before.
    std::system(("chattr -i '" + f + "' 2>/dev/null").c_str());
    PrefsStore again(dir);
    EXPECT_EQ(again.getInt("Cash", 0), 4200) << "the file itself was left alone";
}

}  // namespace
}  // namespace hp
