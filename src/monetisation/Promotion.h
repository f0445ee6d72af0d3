#pragma once
// In-house promotion: the main menu's copy of the promotion material (resource "Inhouse_Ads"), the
// big-image element that brings up the in-house panel one time in three, the rate prompt, and the list
// holder of the app ids that the more-apps card has offered (MoreApps.h).
//
// The components find the promotion material's objects by name among the active loaded objects: "2",
// "Ban", "Big" and "IH_Complete". A missing object (or child) makes the rest of that operation do
// nothing, with an information line naming it.

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

namespace hp {
class GameObject;
}

/// In the main menu: creates the promotion copy at start; closing it (disabling this component, also
/// when the menu is left) opens the gate of the outside advertisements ("POP" = 1).
class MainMenuIH : public hp::Behaviour {
public:
    /// "POP" = 1: AddsCalling.Show_Rating() and the screen hit "RUR"; otherwise nothing.
    void ShowRNow();

    void Start() override;
    void OnDisable() override;
};

/// In the promotion material: on each enable shows the in-house panel (child 1 of "IH_Complete") with
/// probability 1/3, and always when it is already up.
class BigImageController : public hp::Behaviour {
public:
    int mine = 0;                     ///< the last draw: 0, 1 or 2 (1 = show)
    hp::Ref<hp::GameObject> inhouse;  ///< child 1 of "IH_Complete", found on each enable

    void OnEnable() override;
};

/// Keeps its object alive for the whole run.
class DOYU : public hp::Behaviour {
public:
    void Start() override;
};

/// The app ids the more-apps card offered in this run (`urls`) and those it offers now
/// (`onlyOnDisplay`). One instance; a later one replaces the registration.
class BundleIdList : public hp::Behaviour {
public:
    static hp::Ref<BundleIdList> instance;
    hp::Ref<hp::GameObject> locker, moreAppLocker;  ///< kept for scene data; everything runs on the main
                                                    ///< thread, so no lock is taken
    std::vector<std::string> urls;
    std::vector<std::string> onlyOnDisplay;

    void Awake() override;
};

/// The rate prompt of the promotion material: the native rating dialog ("Like This Game?"); its rate
/// button opens the game's store page. Either way the screen hit "RUR" is sent; the answer is logged
/// ("Rate Button pressed", "Remind Button pressed", "Declined Button pressed").
class RatePrompt : public hp::Behaviour {
public:
    void RateUs();
};
