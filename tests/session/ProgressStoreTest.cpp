// The progress keys: defaults on a fresh installation, the two cash accessors, the singleton rule.

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/prefs/PlayerPrefs.h"
#include "session/PlayerPrefsManager.h"
#include "session/SaveManager.h"

namespace {

// Checks the progress values from both sides: through the static accessors of PlayerPrefsManager
// and the SaveManager component, and directly in PlayerPrefs, where both keep them. Each test gets
// its own engine from the fixture and begins with no progress stored. The last test follows
// SaveManager::Instance as managers are created and destroyed.
class ProgressStore : public ::testing::Test {
protected:
    hp::Engine engine{hp::EngineOptions{.root = {}, .dataDir = {}, .headless = true, .seed = 1}};
};

TEST_F(ProgressStore, FreshInstallationReadsTheTableDefaults) {
    EXPECT_EQ(PlayerPrefsManager::ActivityPref(), 0);
    EXPECT_EQ(PlayerPrefsManager::UnlockedActivityPref(), 0);
    EXPECT_EQ(PlayerPrefsManager::UnlockedActivityPref2(), 0);
    EXPECT_EQ(PlayerPrefsManager::ModePref(), 0);
    EXPECT_EQ(PlayerPrefsManager::CashPref(), 500);
    EXPECT_EQ(PlayerPrefsManager::EnvPref(), "");
    EXPECT_EQ(hp::PlayerPrefs::GetInt("car0", 0), 0);
    EXPECT_FALSE(hp::PlayerPrefs::HasKey("Cash")) << "reading a default must not write it";
}

TEST_F(ProgressStore, CashThroughTheSingletonIsAdditiveAndDefaultsToZero) {
    auto& go = hp::GameObject::Create("Save");
    auto& save = go.AddComponent<SaveManager>();
    // The same missing "Cash" key reads as 0 here but as 500 through CashPref, so the default
    // depends on the accessor used.
    EXPECT_EQ(save.Cash(), 0);
    hp::PlayerPrefs::SetInt("Cash", 250);
    // Adds to the stored amount: 250 + 100 = 350.
    save.setCash(100);
    EXPECT_EQ(hp::PlayerPrefs::GetInt("Cash", -1), 350);
    PlayerPrefsManager::setCashPref(40);
    EXPECT_EQ(hp::PlayerPrefs::GetInt("Cash", -1), 40) << "the static accessor stores exactly the value";
    save.setActivity(7);
    EXPECT_EQ(PlayerPrefsManager::ActivityPref(), 7);
}

TEST_F(ProgressStore, FirstLiveSaveManagerKeepsTheRegistration) {
    auto& a = hp::GameObject::Create("A").AddComponent<SaveManager>();
    auto& bObj = hp::GameObject::Create("B");
    auto& b = bObj.AddComponent<SaveManager>();
    EXPECT_EQ(SaveManager::Instance.get(), &a);
    EXPECT_FALSE(b.pendingDestroy()) << "the newcomer stays alive";
    hp::Destroy(a.gameObject());
    // The destruction is carried out during this step. B is still alive afterwards, yet it does
    // not move up into the empty registration; the next manager created takes it.
    engine.step();
    EXPECT_FALSE(SaveManager::Instance) << "a destroyed instance reads as none";
    auto& c = hp::GameObject::Create("C").AddComponent<SaveManager>();
    EXPECT_EQ(SaveManager::Instance.get(), &c);
}

}  // namespace
