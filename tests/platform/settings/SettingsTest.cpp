// Settings: flattening of JSON files, the order of the layers, typed readers, the script command,
// secrets kept out of the log, and the documented default file of the repository.

#include "platform/settings/Settings.h"
#include "support/PeakRss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/app/Log.h"
#include "platform/script/ScriptRunner.h"

namespace hp {
namespace {

namespace fs = std::filesystem;

// Checks how JSON settings become flat text values, how layers override one another and what the
// log says about them. Some tests fill a store directly from text and need no engine. Those on the
// fixture write files into a temporary directory first and then start an engine, which reads the
// default and the persistent file while it is built; after that they use the static settings
// functions and search the captured log. The last test reads the repository's own default file and
// holds it against a list of required keys and the rules for secrets and explanations.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Searches what the given engine has captured so far, so it serves both to require a message and
// to prove that a text has not appeared.
bool logged(Engine& e, std::string_view text) {
    return e.capturedLog().contains(text);
}

// Gives each test its own temporary directory with separate root and data folders. The engine is
// not built in SetUp, because a test has to put its files in place first.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "hp-settings-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so it needs the string's
        // own writable buffer, and the path can be taken from the string only afterwards. A failed
        // assertion here keeps the test body from running.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        root_ = dir_ / "root";
        data_ = dir_ / "data";
        fs::create_directories(root_);
        fs::create_directories(data_);
    }
    void TearDown() override {
        // The engine goes first, while the root and data folders it was given still exist.
        engine_.reset();
        fs::remove_all(dir_);
    }
    // Call this after writing config/settings.json under the root and settings.json under the data
    // folder; files written later are not picked up by the engine's construction.
    Engine& start() {
        EngineOptions o;
        o.root = root_.string();
        o.dataDir = data_.string();
        o.seed = 1;
        engine_ = std::make_unique<Engine>(o);
        return *engine_;
    }

    // The root and data folders lie inside the first path, so removing that one clears all. Files
    // placed directly in it are read only when a test loads them by name.
    fs::path dir_, root_, data_;
    std::unique_ptr<Engine> engine_;
};

// Members whose name starts with "#" are dropped at each level, null becomes an empty text, and a
// list of plain values is joined with commas. A list holding an object and an object without
// members leave no key at all.
TEST(SettingsStore, FlattensNestedObjectsIntoDottedKeys) {
    SettingsStore s;
    ASSERT_TRUE(s.loadText(R"({
        "#": "a comment on the file",
        "analytics": {"collect_url": "http://a/collect", "#collect_url": "comment", "nested": {"deep": "x"}},
        "ads": {"unity": {"load_delay": 0.5, "ready": false, "count": 3, "none": null}},
        "device": {"installed_packages": ["com.a", "com.b", 7], "bad": [{"x": 1}]},
        "empty": {}
    })",
                           "test"));
    std::map<std::string, std::string> expected = {
        {"analytics.collect_url", "http://a/collect"},
        {"analytics.nested.deep", "x"},
        {"ads.unity.load_delay", "0.5"},
        {"ads.unity.ready", "false"},
        {"ads.unity.count", "3"},
        {"ads.unity.none", ""},
        {"device.installed_packages", "com.a,com.b,7"},
    };
    // Comparing the whole map also catches keys that should not be there, such as a comment or the
    // rejected list.
    EXPECT_EQ(s.values(), expected);
}

// Each fallback differs from what a careless parse would give. Spaces around a number are
// accepted, but "4x" is not read as 4, 99999999999 does not fit an int, 0.25 is not whole and
// "inf" is not a usable float.
TEST(SettingsStore, TypedReadersParseOrFallBack) {
    SettingsStore s;
    ASSERT_TRUE(s.loadText(R"({"i": " 42 ", "neg": "-3", "junk": "4x", "big": "99999999999", "f": "0.25",
                               "inf": "inf", "t": "Yes", "o": "off", "maybe": "perhaps", "e": ""})",
                           "test"));
    EXPECT_EQ(s.getInt("i", -1), 42);
    EXPECT_EQ(s.getInt("neg", -1), -3);
    EXPECT_EQ(s.getInt("junk", -1), -1);
    EXPECT_EQ(s.getInt("big", -1), -1);
    EXPECT_EQ(s.getInt("f", -1), -1);
    EXPECT_EQ(s.getInt("missing", 5), 5);
    EXPECT_FLOAT_EQ(s.getFloat("f", -1), 0.25f);
    EXPECT_FLOAT_EQ(s.getFloat("inf", -1), -1.0f);
    EXPECT_FLOAT_EQ(s.getFloat("e", 2.0f), 2.0f);
    // The fallback is the opposite of the expected answer, so the result must come from the text.
    // An unknown word is then read with both fallbacks and has to return each.
    EXPECT_TRUE(s.getBool("t", false));
    EXPECT_FALSE(s.getBool("o", true));
    EXPECT_TRUE(s.getBool("maybe", true));
    EXPECT_FALSE(s.getBool("maybe", false));
    EXPECT_EQ(s.get("e", "default"), "");  // an empty value is a value
    EXPECT_EQ(s.get("missing", "default"), "default");
}

// Key "a" is set in one layer, "b" in two, "c" in three and "d" in all four, so each lookup shows
// which layer won at that height. The logged count of 4 fits the default file alone, as the others
// hold three and two values.
TEST_F(SettingsTest, LaterLayersOverrideEarlierOnes) {
    writeFile(root_ / "config/settings.json",
              R"({"a": "default", "b": "default", "c": "default", "d": "default"})");
    writeFile(data_ / "settings.json", R"({"b": "persistent", "c": "persistent", "d": "persistent"})");
    writeFile(dir_ / "cli.json", R"({"c": "option", "d": "option"})");
    Engine& e = start();
    EXPECT_TRUE(Settings::LoadFile((dir_ / "cli.json").string()));
    Settings::Set("d", "run time");
    EXPECT_EQ(Settings::Get("a"), "default");
    EXPECT_EQ(Settings::Get("b"), "persistent");
    EXPECT_EQ(Settings::Get("c"), "option");
    EXPECT_EQ(Settings::Get("d"), "run time");
    EXPECT_TRUE(logged(e, "settings: 4 values from"));
}

TEST_F(SettingsTest, BadFilesAreReportedAndLeaveValuesAlone) {
    writeFile(root_ / "config/settings.json", R"({"links": {"privacy_policy": "https://p"}})");
    // The closing braces are missing. The file must be refused as a whole, so the default value of
    // the same key stays in force.
    writeFile(data_ / "settings.json", R"({"links": {"privacy_policy": "https://broken")");
    writeFile(dir_ / "list.json", R"(["not", "an", "object"])");
    Engine& e = start();
    EXPECT_EQ(Settings::Get("links.privacy_policy"), "https://p");
    EXPECT_TRUE(logged(e, (data_ / "settings.json").string() + " is not valid JSON"));
    EXPECT_FALSE(Settings::LoadFile((dir_ / "list.json").string()));
    EXPECT_TRUE(logged(e, "list.json does not hold a JSON object"));
    EXPECT_FALSE(Settings::LoadFile((dir_ / "nowhere.json").string()));
    EXPECT_TRUE(logged(e, "nowhere.json does not exist"));
    // Objects nested 100,000 deep (a stack overflow, and memory growing with the square of the depth
    // through the dotted keys, before the limit).
    std::string deep;
    // Opens and closes match, so the text is well formed and only its depth can be the reason for
    // refusing it.
    for (int i = 0; i < 100000; ++i) deep += "{\"k\": ";
    deep += "1" + std::string(100000, '}');
    writeFile(dir_ / "deep.json", deep);
    EXPECT_FALSE(Settings::LoadFile((dir_ / "deep.json").string()));
    EXPECT_TRUE(logged(e, "deep.json is not valid JSON (nested deeper than 64 levels)"));
    // Refused without building the deep document: well under 64 MB (it took 554 MB at depth 20,000).
    std::optional<long> extra = test::extraPeakKb([&] { SettingsStore().loadText(deep, "deep"); });
    // The measurement may come back empty, so this is asserted before the value is read. It is in
    // kilobytes, which makes 64 * 1024 equal to 64 MB.
    ASSERT_TRUE(extra);
    EXPECT_LT(*extra, 64 * 1024);
    // Read again after all the refused loads: none of them may have cleared or changed a value
    // that was already there.
    EXPECT_EQ(Settings::Get("links.privacy_policy"), "https://p");
}

// Sixty levels stay under the limit of 64, so this text must load.
TEST(SettingsStore, KeysOfDeepButAllowedNestingAreBuiltWhole) {
    // 60 levels of "k": the key is "k.k. ... .k", and siblings after a nested group get their own key.
    std::string text;
    for (int i = 0; i < 60; ++i) text += "{\"k\": ";
    // Only 59 of the 60 objects are closed before "z", which makes it a member of the outermost
    // object, next to the whole nested group.
    text += "1" + std::string(59, '}') + ", \"z\": 2}";
    SettingsStore s;
    ASSERT_TRUE(s.loadText(text, "deep"));
    // One "k" and 59 times ".k" give the sixty parts of the key.
    std::string key = "k";
    for (int i = 1; i < 60; ++i) key += ".k";
    EXPECT_EQ(s.get(key), "1");
    EXPECT_EQ(s.get("z"), "2");
    // The prefix has to be cut back when a nested group ends; a leftover "k" would file the
    // sibling under "k.z".
    EXPECT_FALSE(s.has("k.z"));
}

// Hiding concerns the log alone: Get still returns the real value. Whether a value is hidden
// depends on its key, here names ending in a key or token word or holding "secret", wherever they
// stand in the file.
TEST_F(SettingsTest, SecretValuesNeverReachTheLog) {
    // Not real credentials: recognisable strings that must not show up in any log line.
    writeFile(
        data_ / "settings.json",
        R"({"ads": {"applovin": {"sdk_key": "fake-sdk-key-value"}}, "api": {"Token": "fake-token-value"},
                  "my_secret_word": "fake-secret-value", "links": {"more_games": "https://visible.example"}})");
    Engine& e = start();
    std::ostringstream out;
    ScriptRunner runner(e, out);
    // The script command must hide values just as the direct calls below do, so one secret and one
    // ordinary key are set this way.
    runner.runText("setting ads.ironsource.app_key fake-app-key-value\nsetting ads.unity.game_id 1234567\n");
    EXPECT_EQ(runner.failed(), 0) << out.str();
    // The new value begins with the old one, so the search for the old text below would find
    // either of them in the log.
    Settings::Set("ads.applovin.sdk_key", "fake-sdk-key-value-2");
    Settings::Set("api.Token", "not a number");
    Settings::GetInt("api.Token");  // the warning names the key only
    Settings::Set("links.more_games", "https://visible.example");

    EXPECT_EQ(Settings::Get("ads.ironsource.app_key"), "fake-app-key-value");
    EXPECT_EQ(Settings::Get("my_secret_word"), "fake-secret-value");
    for (const char* secret : {"fake-sdk-key-value", "fake-token-value", "fake-secret-value",
                               "fake-app-key-value", "not a number"})
        EXPECT_FALSE(logged(e, secret)) << secret;
    EXPECT_TRUE(logged(e, "settings: ads.ironsource.app_key = <hidden>"));
    EXPECT_TRUE(logged(e, "settings: api.Token = <hidden> is not a whole number"));
    // Ordinary keys must stay readable in the log; hiding each value would satisfy the loop above
    // but fail here.
    EXPECT_TRUE(logged(e, "settings: ads.unity.game_id = \"1234567\""));
    EXPECT_TRUE(logged(e, "settings: links.more_games = \"https://visible.example\""));
}

// The third line is the only pass. The fourth differs in the port, the fifth shows that an unset
// key does not equal an empty text, and the bare "setting" is a usage error, so three lines fail.
// The quotes keep the space inside the first value.
TEST_F(SettingsTest, ScriptCommandsSetAndCheckValues) {
    Engine& e = start();
    std::ostringstream out;
    ScriptRunner runner(e, out);
    runner.runText(
        "setting links.more_games \"https://example.com/a b\"\n"
        "setting analytics.collect_url http://127.0.0.1:1/collect\n"
        "expect setting links.more_games \"https://example.com/a b\"\n"
        "expect setting analytics.collect_url http://127.0.0.1:2/collect\n"
        "expect setting no.such.key \"\"\n"
        "setting\n");
    EXPECT_EQ(Settings::Get("links.more_games"), "https://example.com/a b");
    EXPECT_EQ(Settings::Get("analytics.collect_url"), "http://127.0.0.1:1/collect");
    EXPECT_EQ(runner.passed(), 1);
    EXPECT_EQ(runner.failed(), 3) << out.str();
    EXPECT_NE(out.str().find("t:4: expected setting analytics.collect_url"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("no.such.key is not set"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("usage: setting NAME VALUE"), std::string::npos) << out.str();
}

// The repository's default file documents every key the game reads, and keeps secrets empty.
TEST(SettingsDefaults, RepositoryFileDocumentsEveryKey) {
    std::string path = std::string(HP_SOURCE_ROOT) + "/config/settings.json";
    SettingsStore s;
    ASSERT_TRUE(s.loadFile(path, true));
    std::vector<std::string> required = {
        "analytics.collect_url",     "analytics.property_id",    "analytics.amazon_property_id",
        "more_apps.config_url",      "store.android_app_prefix", "store.amazon_app_prefix",
        "links.privacy_policy",      "links.developer_page",     "links.more_games",
        "device.installed_packages", "ads.placeholder_seconds"};
    // Four networks with three settings each add 12 keys to the 11 listed above, so a new network
    // needs one more name here and its three keys in the file.
    for (const char* net : {"unity", "audience_network", "applovin", "ironsource"})
        for (const char* knob : {"ready", "load_delay", "show_outcome"})
            required.push_back(std::string("ads.") + net + "." + knob);
    for (auto& k : required) EXPECT_TRUE(s.has(k)) << k;
    EXPECT_EQ(s.get("store.android_app_prefix"), "https://play.google.com/store/apps/details?id=");
    EXPECT_EQ(s.get("store.amazon_app_prefix").back(), '=');

    std::ifstream in(path);
    // The store leaves out the "#" members, so the explanations can be seen only by parsing the
    // file a second time as plain JSON.
    nlohmann::json doc = nlohmann::json::parse(in);
    for (auto& [key, value] : s.values()) {
        SCOPED_TRACE(key);
        // A secret key must be listed so that it is documented, but its value has to be filled in
        // elsewhere; anything put here fails the test.
        if (SettingsStore::isSecret(key)) {
            EXPECT_EQ(value, "");
        }
        // "#name" next to "name" explains it: "a.b.c" is explained by "/a/b" member "#c".
        size_t dot = key.rfind('.');
        // For "ads.unity.ready" the leaf is "ready" and the pointer becomes "/ads/unity", where
        // "#ready" must exist. A key without a dot gives an empty pointer, which means the whole
        // document. This relies on member names holding no dots themselves, since every dot turns
        // into a slash.
        std::string leaf = dot == std::string::npos ? key : key.substr(dot + 1);
        std::string pointer = dot == std::string::npos ? "" : "/" + key.substr(0, dot);
        std::replace(pointer.begin(), pointer.end(), '.', '/');
        const auto& parent = doc.at(nlohmann::json::json_pointer(pointer));
        EXPECT_TRUE(parent.contains("#" + leaf));
    }
}

}  // namespace
}  // namespace hp
