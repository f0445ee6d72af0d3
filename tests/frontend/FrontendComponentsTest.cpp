// Front-end components built in code: the older level screen, the no-connection panel, the delayed
// hide, the character-template selector, and the in-house big image's draw.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "frontend/CharacterScreens.h"
#include "frontend/SelectionScreens.h"
#include "frontend/StartupScreens.h"
#include "monetisation/Promotion.h"
#include "platform/app/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "session/Activity.h"
#include "session/Controls.h"
#include "session/SaveManager.h"
#include "support/EngineFixture.h"

namespace {

using hp::GameObject;
using hp::PlayerPrefs;

class FrontendComponents : public hp::test::EngineFixture {
protected:
    // Gives a test the hierarchy a component searches, such as a button with its label below it.
    GameObject& child(GameObject& parent, const std::string& name) {
        GameObject& c = GameObject::Create(name);
        c.transform().SetParent(&parent.transform(), false);
        return c;
    }
};

TEST_F(FrontendComponents, OlderLevelScreenOpensButtonsUpToTheStoredLevelAndGrantsTwentyLater) {
    // With 2 stored, buttons 0 to 2 open, since the stored level itself counts as open. Button 3
    // keeps the false it gets in the loop below.
    PlayerPrefs::SetInt("UnlockedLevel", 2);
    GameObject& list = GameObject::Create("Levels");
    std::vector<hp::Button*> buttons;
    for (int i = 0; i < 5; ++i) {
        auto& b = child(list, "Level" + std::to_string(i)).AddComponent<hp::Button>();
        b.interactable = false;
        buttons.push_back(&b);
    }
    GameObject& screen = GameObject::Create("Screen");
    // The screen stays inactive while its fields are filled, so that enabling it later runs its
    // set-up with levels and Cash already in place.
    screen.SetActive(false);
    auto& ls = screen.AddComponent<LevelSelection>();
    ls.levels = &list.transform();
    auto& label = GameObject::Create("Cash").AddComponent<hp::Text>();
    ls.Cash = &label;
    screen.SetActive(true);
    EXPECT_TRUE(buttons[0]->interactable);
    EXPECT_TRUE(buttons[2]->interactable);
    EXPECT_FALSE(buttons[3]->interactable);
    EXPECT_TRUE(logged("UnlockedLevel2"));

    ls.MoreCash();
    ls.MoreCash();
    advance(0.45);
    // The fallback of -1 tells a key that was never written from a stored balance of 0.
    EXPECT_EQ(PlayerPrefs::GetInt("Cash", -1), -1) << "nothing before 0.5 s";
    // The clock now stands at 0.45 + 0.1 = 0.55 s, past the wait, and both presses have paid: 500
    // + 20 + 20 = 540.
    advance(0.1);
    EXPECT_EQ(PlayerPrefs::GetInt("Cash", 0), 540) << "500 by default, +20 per press";
    EXPECT_EQ(label.text, "540");
}

TEST_F(FrontendComponents, CashGrantsStopAtTheLargestBalanceInsteadOfTurningNegative) {
    // Each way the game adds to the balance, from 10 below the largest int (signed overflow before).
    struct Case {
        const char* name;
        // Receives a fresh object, adds the component under test to it and triggers its grant. The
        // rest of the loop is the same for all six ways.
        std::function<void(GameObject&)> grant;
    } cases[] = {
        {"main menu's free cash", [](GameObject& g) { g.AddComponent<MenuManager>().MoreCash(); }},
        {"level screen's reward", [](GameObject& g) { g.AddComponent<LevelSelection>().MoreCash(); }},
        {"character screen's reward", [](GameObject& g) { g.AddComponent<CharacterSelection>().MoreCash(); }},
        {"cash screen's reward", [](GameObject& g) { g.AddComponent<More>().MoreCash(); }},
        {"activity reward", [](GameObject& g) { g.AddComponent<Activity>().ActivityComplete(); }},
        {"additive accessor", [](GameObject& g) { g.AddComponent<SaveManager>().setCash(INT32_MAX); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at 2147483637, so a grant of 20 would pass the limit by 10 and has to stop at
        // exactly 2147483647. The balance is set again for each case because the previous one left
        // it at the limit.
        PlayerPrefs::SetInt("Cash", INT32_MAX - 10);
        GameObject& g = GameObject::Create("Granting");
        c.grant(g);
        advance(1.5);  // the rewards come after a short wait
        EXPECT_EQ(PlayerPrefs::GetInt("Cash", 0), INT32_MAX);
        // The granting object goes, and a frame passes, before the next case resets the balance,
        // so components do not pile up from case to case.
        hp::Destroy(g);
        frames(1);
    }
}

TEST_F(FrontendComponents, NoConnectionPanelFollowsReachabilityAndLoadHidesAfterFourSeconds) {
    GameObject& panel = GameObject::Create("NoNet");
    GameObject::Create("Checker").AddComponent<InternetChecker>().internetCheckerPanel = &panel;
    frames(2);
    // Objects are created active, so a hidden panel here shows that the checker itself turned it
    // off while the network was reachable.
    EXPECT_FALSE(panel.activeSelf());
    engine().app().setReachability(hp::NetworkReachability::NotReachable);
    frames(1);
    EXPECT_TRUE(panel.activeSelf());
    // Carrier data counts as a connection, so the panel has to disappear again within one frame.
    engine().app().setReachability(hp::NetworkReachability::ReachableViaCarrierDataNetwork);
    frames(1);
    EXPECT_FALSE(panel.activeSelf());

    GameObject& hint = GameObject::Create("Hint");
    hint.AddComponent<load>();
    // The checks at 3.9 s and 4.1 s bracket the four-second wait, with 0.1 s on either side for
    // the frame step.
    advance(3.9);
    EXPECT_TRUE(hint.activeSelf());
    advance(0.2);
    EXPECT_FALSE(hint.activeSelf());
}

TEST_F(FrontendComponents, TemplateSelectorMatchesTypesIgnoringCaseAndCreatesAPersistentCharacter) {
    using CharacterSelector::Scripts::CharacterManager;
    GameObject& holder = GameObject::Create("Templates");
    std::vector<hp::Ref<CharacterInfo>> templates;
    for (const char* type : {"Nerd", "Jock"}) {
        auto& info = child(holder, type).AddComponent<CharacterInfo>();
        info.CharacterType = type;
        templates.push_back(&info);
    }
    GameObject& spawn = GameObject::Create("Spawn");
    // A position away from the origin lets the x check below prove that the character was placed
    // at the spawn point.
    spawn.transform().setPosition({3.0f, 0.0f, 1.0f});
    GameObject& managerObj = GameObject::Create("Manager");
    managerObj.SetActive(false);
    auto& manager = managerObj.AddComponent<CharacterManager>();
    manager.Characters = templates;
    manager.SpawnPoint = &spawn;
    // Activation lets the manager initialise, so its templates and spawn point have to be set by
    // now.
    managerObj.SetActive(true);
    EXPECT_EQ(CharacterManager::Instance(), &manager);
    EXPECT_TRUE(manager.persist) << "Init makes the manager persistent";
    auto& second = GameObject::Create("Manager2").AddComponent<CharacterManager>();
    EXPECT_EQ(CharacterManager::Instance(), &manager) << "the newcomer stays unregistered";
    (void)second;
    // The current character is checked after one frame, when start-up has chosen the first
    // template, index 0, without a button press.
    frames(1);
    ASSERT_TRUE(manager._currentCharacterType);
    EXPECT_EQ(manager._currentCharacterType->CharacterType, "Nerd");
    EXPECT_FLOAT_EQ(manager._currentCharacterType->transform().position().x, 3.0f);

    // A button's label names the template; letter case does not matter, an unknown name changes nothing.
    GameObject& btn = GameObject::Create("Button");
    auto& select = btn.AddComponent<BtnCharacterSelect>();
    auto& label = child(btn, "Text").AddComponent<hp::Text>();
    label.text = "jOCK";
    select.SwitchCharacter();
    EXPECT_EQ(manager._currentIndex, 1);
    EXPECT_EQ(manager._currentCharacterType->CharacterType, "Jock");
    label.text = "Teacher";
    select.SwitchCharacter();
    EXPECT_EQ(manager._currentIndex, 1);

    auto& field = GameObject::Create("Name").AddComponent<hp::InputField>();
    field.setText("Robin");
    // CreateCharacter takes the character's name from this field, so it is linked before the call.
    select.CharacterName = &field;
    select.CreateCharacter();
    CharacterInfo* created = manager.GetCurrentCharacter();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Name, "Robin");
    // The created character is kept hidden, and its place in the DontDestroyOnLoad scene lets it
    // outlast the scene it was made in.
    EXPECT_FALSE(created->gameObject().activeSelf());
    EXPECT_EQ(created->gameObject().scene().name(), "DontDestroyOnLoad");
}

TEST_F(FrontendComponents, BigImageShowsTheInhousePanelAboutOnceInThreeAndKeepsItUp) {
    GameObject& complete = GameObject::Create("IH_Complete");
    for (int i = 0; i < 4; ++i) child(complete, "C" + std::to_string(i)).SetActive(false);
    // Child 1 is C1, the panel whose visibility has to agree with a draw of 1 in the loop below.
    GameObject& panel = complete.transform().GetChild(1)->gameObject();
    GameObject& big = GameObject::Create("BigImage");
    auto& controller = big.AddComponent<BigImageController>();
    int shown = 0;
    for (int i = 0; i < 300; ++i) {
        // Switching the image off and on makes the controller draw again. The panel is hidden in
        // between because a visible one would fix the result at 1 and spoil the count.
        big.SetActive(false);
        panel.SetActive(false);
        big.SetActive(true);
        shown += panel.activeSelf();
        EXPECT_EQ(controller.mine == 1, panel.activeSelf());
    }
    // One chance in three over 300 draws gives about 100 with a standard deviation near 8, so the
    // bounds of 70 and 130 lie more than three deviations away.
    EXPECT_GT(shown, 70);
    EXPECT_LT(shown, 130);
    // With the panel already up, all 20 passes must give 1, which free draws at one in three would
    // practically never do.
    panel.SetActive(true);
    for (int i = 0; i < 20; ++i) {
        big.SetActive(false);
        big.SetActive(true);
        EXPECT_EQ(controller.mine, 1) << "once up, it stays up";
    }
    // Child 3 began hidden and the test does not show it, so the controller must have done so.
    EXPECT_TRUE(complete.transform().GetChild(3)->gameObject().activeSelf());
}

}  // namespace
