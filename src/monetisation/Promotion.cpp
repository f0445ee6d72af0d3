/*
 * Switches the in-house promotion's objects on and off and asks for ratings. Objects are found by
 * name, then by child index, so names and child order in the scene must match the literals here.
 * The helpers pass a missing object along as null, which ends that chain but not the rest of the
 * method. The preference "POP" links two steps of the menu: closing it stores 1, and ShowRNow()
 * does nothing until then.
 */
#include "monetisation/Promotion.h"

#include "monetisation/AddIds.h"
#include "monetisation/AddsCalling.h"
#include "monetisation/GoogleAnalytics.h"
#include "monetisation/Guard.h"
#include "platform/app/Application.h"
#include "platform/app/Device.h"
#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Resources.h"
#include "platform/time/Random.h"

using hp::PlayerPrefs;

namespace {

hp::GameObject* named(const char* name) {
    hp::GameObject* o = hp::GameObject::Find(name);
    if (!o) hp::log::Info("promotion: no object named \"{}\"", name);
    return o;
}

// Child i of o, or nullptr (with a line) when o has fewer children.
hp::GameObject* child(hp::GameObject* o, int i) {
    // A null parent adds no log line of its own: named() or an inner child() call has already
    // reported the missing link.
    if (!o) return nullptr;
    if (i < 0 || static_cast<size_t>(i) >= o->transform().childCount()) {
        hp::log::Info("promotion: \"{}\" has no child {}", o->name(), i);
        return nullptr;
    }
    return &o->transform().GetChild(i)->gameObject();
}

void setActive(hp::GameObject* o, bool v) {
    if (o) o->SetActive(v);
}

}  // namespace

// ---- MainMenuIH ----

void MainMenuIH::Start() {
    hp::GameObject* promo = hp::Resources::LoadTemplate("Inhouse_Ads");
    if (promo) hp::Instantiate(*promo).setName(promo->name());  // found by its own name, like the original
}

void MainMenuIH::ShowRNow() {
    if (PlayerPrefs::GetInt("POP", 0) != 1) return;
    GuardedCall("ads", [] { AddsCalling::Show_Rating(); });
    GoogleAnalytics::LogScreenGuarded("RUR");
}

void MainMenuIH::OnDisable() {
    // Written before the lookups, so the gate opens even when none of the objects below exist.
    PlayerPrefs::SetInt("POP", 1);
    if (hp::GameObject* two = named("2")) {
        setActive(child(two, 1), false);
        setActive(child(two, 2), false);
    }
    if (PlayerPrefs::GetInt("AmazonAds", 0) == 1) setActive(child(named("Ban"), 1), true);
    if (hp::GameObject* big = named("Big")) {
        hp::GameObject* frame = child(big, 1);
        setActive(frame, false);
        // The object two levels down gets its own flag cleared too, so activating the frame again
        // does not bring it back by itself.
        setActive(child(child(frame, 0), 0), false);
    }
}

// ---- BigImageController ----

void BigImageController::OnEnable() {
    hp::GameObject* complete = named("IH_Complete");
    hp::GameObject* panel = child(complete, 1);
    inhouse = panel;
    // The upper bound is excluded, so the draw is 0, 1 or 2. A panel that is already up overrides
    // it: a draw of 2 becomes 1, and child 3 is then switched on as well. Draws of 0 and 2 hide
    // nothing.
    mine = hp::Random::range(0, 3);
    if (panel && panel->activeSelf()) mine = 1;
    if (mine == 1) {
        setActive(child(complete, 3), true);
        setActive(panel, true);
    }
}

// ---- DOYU, BundleIdList ----

void DOYU::Start() {
    hp::DontDestroyOnLoad(gameObject());
}

hp::Ref<BundleIdList> BundleIdList::instance;

void BundleIdList::Awake() {
    instance = this;
}

// ---- RatePrompt ----

void RatePrompt::RateUs() {
    hp::RatingRequest request{"Like This Game?", "Please Take a Moment To Rate It. Thanks For Your Support!",
                              "Rate Now", "Later"};
    hp::RatingDialog::Request(request, [](hp::RatingAnswer answer) {
        switch (answer) {
            case hp::RatingAnswer::Rate:
                hp::log::Info("Rate Button pressed");
                // Only this answer acts; the link is derived from the running application's own
                // identifier.
                hp::Application::OpenURL(AddIds::StoreLinkForBuild(hp::Application::identifier()));
                break;
            case hp::RatingAnswer::Remind:
                hp::log::Info("Remind Button pressed");
                break;
            case hp::RatingAnswer::Declined:
                hp::log::Info("Declined Button pressed");
                break;
        }
    });
    // Outside the callback, so it is sent once per call and does not depend on the answer.
    GoogleAnalytics::LogScreenGuarded("RUR");
}

// Registered names are plain strings: renaming a member in C++ does not change the name registered
// here.
HP_REFLECT(MainMenuIH).op("ShowRNow", &MainMenuIH::ShowRNow);
HP_REFLECT(BigImageController)
    .field("mine", &BigImageController::mine)
    .field("inhouse", &BigImageController::inhouse);
HP_REFLECT(DOYU);
HP_REFLECT(BundleIdList)
    .staticField("instance", &BundleIdList::instance)
    .field("locker", &BundleIdList::locker)
    .field("moreAppLocker", &BundleIdList::moreAppLocker)
    .field("urls", &BundleIdList::urls)
    .field("onlyOnDisplay", &BundleIdList::onlyOnDisplay);
HP_REFLECT(RatePrompt).op("RateUs", &RatePrompt::RateUs);
