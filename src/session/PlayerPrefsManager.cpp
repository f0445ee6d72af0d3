/*
 * Gives typed access to the saved settings, one getter and one setter per key, and registers each
 * pair as a reflected static property. Nothing is cached or range-checked here: a getter reads the
 * store on each call and falls back to its default when the key has not been written.
 */
#include "session/PlayerPrefsManager.h"

#include "platform/core/Reflect.h"
#include "platform/prefs/PlayerPrefs.h"

using hp::PlayerPrefs;

// GameManager and MyTimer read this key directly with the same default of 0, so the key text must
// stay the same in all three places.
int PlayerPrefsManager::ActivityPref() {
    return PlayerPrefs::GetInt("Activity", 0);
}
void PlayerPrefsManager::setActivityPref(int v) {
    PlayerPrefs::SetInt("Activity", v);
}
// Counter for mode 0, which GameManager raises up to 9.
int PlayerPrefsManager::UnlockedActivityPref() {
    return PlayerPrefs::GetInt("UnlockedLevel", 0);
}
void PlayerPrefsManager::setUnlockedActivityPref(int v) {
    PlayerPrefs::SetInt("UnlockedLevel", v);
}
// Counter for mode 1. It starts at 0 although that mode's activities start at 10, so a value of 4
// stands for activity 14.
int PlayerPrefsManager::UnlockedActivityPref2() {
    return PlayerPrefs::GetInt("UnlockedLevel2", 0);
}
void PlayerPrefsManager::setUnlockedActivityPref2(int v) {
    PlayerPrefs::SetInt("UnlockedLevel2", v);
}
std::string PlayerPrefsManager::EnvPref() {
    return PlayerPrefs::GetString("CurrentEnv", "");
}
void PlayerPrefsManager::setEnvPref(const std::string& v) {
    PlayerPrefs::SetString("CurrentEnv", v);
}
int PlayerPrefsManager::ModePref() {
    return PlayerPrefs::GetInt("ModePref", 0);
}
void PlayerPrefsManager::setModePref(int v) {
    PlayerPrefs::SetInt("ModePref", v);
}
int PlayerPrefsManager::CharacterPref() {
    return PlayerPrefs::GetInt("CurrentCharacter", 0);
}
void PlayerPrefsManager::setCharacterPref(int v) {
    PlayerPrefs::SetInt("CurrentCharacter", v);
}
// The one number here with a non-zero default: 500 is returned until a first value is saved, and a
// saved 0 stays 0.
int PlayerPrefsManager::CashPref() {
    return PlayerPrefs::GetInt("Cash", 500);
}
void PlayerPrefsManager::setCashPref(int v) {
    PlayerPrefs::SetInt("Cash", v);
}
// The stored key is "status", unlike the property name; changing it would lose access to values
// already saved.
int PlayerPrefsManager::CarStatus() {
    return PlayerPrefs::GetInt("status", 0);
}
void PlayerPrefsManager::setCarStatus(int v) {
    PlayerPrefs::SetInt("status", v);
}

HP_REFLECT(PlayerPrefsManager)
    .staticProperty("ActivityPref", &PlayerPrefsManager::ActivityPref, &PlayerPrefsManager::setActivityPref)
    .staticProperty("UnlockedActivityPref", &PlayerPrefsManager::UnlockedActivityPref,
                    &PlayerPrefsManager::setUnlockedActivityPref)
    .staticProperty("UnlockedActivityPref2", &PlayerPrefsManager::UnlockedActivityPref2,
                    &PlayerPrefsManager::setUnlockedActivityPref2)
    .staticProperty("EnvPref", &PlayerPrefsManager::EnvPref, &PlayerPrefsManager::setEnvPref)
    .staticProperty("ModePref", &PlayerPrefsManager::ModePref, &PlayerPrefsManager::setModePref)
    .staticProperty("CharacterPref", &PlayerPrefsManager::CharacterPref,
                    &PlayerPrefsManager::setCharacterPref)
    .staticProperty("CashPref", &PlayerPrefsManager::CashPref, &PlayerPrefsManager::setCashPref)
    .staticProperty("CarStatus", &PlayerPrefsManager::CarStatus, &PlayerPrefsManager::setCarStatus);
