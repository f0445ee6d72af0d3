/*
 * Reads and writes two integer progress keys straight in the preference store, so an instance
 * holds no copy of either, and registers the first instance to wake for shared use.
 */
#include "session/SaveManager.h"

#include "platform/core/Math.h"
#include "platform/core/Reflect.h"
#include "platform/prefs/PlayerPrefs.h"

hp::Ref<SaveManager> SaveManager::Instance;

int SaveManager::Activity() const {
    return hp::PlayerPrefs::GetInt("Activity", 0);
}
void SaveManager::setActivity(int v) {
    hp::PlayerPrefs::SetInt("Activity", v);
}
int SaveManager::Cash() const {
    return hp::PlayerPrefs::GetInt("Cash", 0);
}
void SaveManager::setCash(int v) {
    // The sum stops at the int limit instead of wrapping: 2147483637 stored plus a v of 20 leaves
    // 2147483647.
    hp::PlayerPrefs::SetInt("Cash", hp::Mathf::SaturatingAdd(hp::PlayerPrefs::GetInt("Cash", 0), v));
}
void SaveManager::Init() {}

void SaveManager::Awake() {
    if (!Instance) Instance = this;
}

HP_REFLECT(SaveManager)
    .staticField("Instance", &SaveManager::Instance)
    .property(
        "Activity", [](SaveManager& s) { return s.Activity(); },
        [](SaveManager& s, int v) { s.setActivity(v); })
    .property(
        "Cash", [](SaveManager& s) { return s.Cash(); }, [](SaveManager& s, int v) { s.setCash(v); })
    .op("Init", &SaveManager::Init);
