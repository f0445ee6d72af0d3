#pragma once
// Named accessors for the progress keys shared by the gameplay and front-end screens. Every read goes
// to the preference store and every write goes to it at once; nothing is cached.

#include <string>

#include "platform/core/Behaviour.h"

/// Static properties over the progress keys ("Activity", "UnlockedLevel", ...). The component itself
/// has no fields and no behaviour.
class PlayerPrefsManager : public hp::Behaviour {
public:
    /// "Activity": index of the current activity (0..9 in mode 0, 10..19 in mode 1); default 0.
    static int ActivityPref();
    static void setActivityPref(int v);
    /// "UnlockedLevel": highest unlocked activity of mode 0; default 0.
    static int UnlockedActivityPref();
    static void setUnlockedActivityPref(int v);
    /// "UnlockedLevel2": highest unlocked activity of mode 1, counted from 10; default 0.
    static int UnlockedActivityPref2();
    static void setUnlockedActivityPref2(int v);
    /// "CurrentEnv": name of the current environment; default empty.
    static std::string EnvPref();
    static void setEnvPref(const std::string& v);
    /// "ModePref": 0 student mode, 1 teacher mode; default 0.
    static int ModePref();
    static void setModePref(int v);
    /// "CurrentCharacter": index of the selected character; default 0.
    static int CharacterPref();
    static void setCharacterPref(int v);
    /// "Cash": the cash balance; default 500 through this accessor.
    static int CashPref();
    static void setCashPref(int v);
    /// "status"; default 0.
    static int CarStatus();
    static void setCarStatus(int v);
};
