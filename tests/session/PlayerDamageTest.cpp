// Scripted hazards: a sound and an overlay each time, the ragdoll thrown only once.

#include <gtest/gtest.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "session/PlayerDamage.h"

namespace {

// Puts one PlayerDamage component through two hits in a small scene built in code: a player, a
// hidden ragdoll, a spot and four hidden overlays. The first playerDie has to hide the player,
// bring the ragdoll to the spot and push it; the second has to leave the ragdoll alone. Sounds and
// overlays are checked at the end, over both hits together.
TEST(PlayerDamageHazard, SecondHazardPlaysAndShowsButThrowsTheRagdollOnce) {
    hp::Engine engine{hp::EngineOptions{.seed = 3}};
    auto& player = hp::GameObject::Create("Player");
    auto& ragdoll = hp::GameObject::Create("Ragdoll");
    // With gravity off, nothing pulls the body down, so the movement checked after the first hit
    // comes from the throw.
    ragdoll.AddComponent<hp::Rigidbody>().useGravity = false;
    ragdoll.SetActive(false);
    auto& spot = hp::GameObject::Create("Spot");
    spot.transform().setPosition({3, 0, 4});
    auto& overlays = hp::GameObject::Create("Overlays");
    for (int i = 0; i < 4; ++i) {
        auto& o = hp::GameObject::Create("Overlay" + std::to_string(i));
        o.transform().SetParent(&overlays.transform());
        o.SetActive(false);
    }
    auto& hazard = hp::GameObject::Create("Hazard");
    hazard.AddComponent<hp::AudioSource>().playOnAwake = false;
    auto& damage = hazard.AddComponent<PlayerDamage>();
    damage.hit = hp::AudioClip::tone("hit", 440.0f, 0.2f);
    damage.ragDoll = ragdoll;
    damage.PlayerPosition = spot;
    damage.damageImages = overlays;
    engine.frames(1);  // Start
    // Assigned after the frame that runs Start, so this player is in the field when playerDie is
    // called, whatever Start does to it.
    damage.player = player;

    damage.playerDie();
    EXPECT_TRUE(damage.Die);
    EXPECT_TRUE(ragdoll.activeSelf());
    EXPECT_FALSE(player.activeSelf());
    EXPECT_NEAR(hp::Distance(ragdoll.transform().position(), {3, 0, 4}), 0.0f, 1e-4f);
    engine.advance(0.5);
    EXPECT_GT(ragdoll.transform().position().z, 4.0f) << "thrown along world forward";

    // Moved away from the spot so that a second placement would show: (3, 0, 4) is 5 m from the
    // origin.
    ragdoll.transform().setPosition({0, 0, 0});
    damage.playerDie();
    EXPECT_NEAR(hp::Magnitude(ragdoll.transform().position()), 0.0f, 1e-4f) << "the ragdoll is used once";
    EXPECT_FALSE(overlays.transform().GetChild(0)->gameObject().activeSelf()) << "overlays are children 1..3";
    // A lower bound holds whether the two hits switch on the same overlay or different ones.
    int shown = 0;
    for (int i = 1; i < 4; ++i) shown += overlays.transform().GetChild(i)->gameObject().activeSelf() ? 1 : 0;
    EXPECT_GE(shown, 1);
    int plays = 0;
    for (auto& p : hp::AudioSystem::current()->played()) plays += p.clip == "hit" ? 1 : 0;
    EXPECT_EQ(plays, 2);
}

}  // namespace
