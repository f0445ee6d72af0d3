/*
 * Plays out a defeat by swapping the player's body for a ragdoll. Start collects the audio source
 * and the player, and the two defeat calls both end in RagdollStep, which works once per
 * component. Only playerDie also sets Die, plays the sound and shows an overlay.
 */
#include "session/PlayerDamage.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/time/Random.h"
#include "session/GameManager.h"

void PlayerDamage::Start() {
    instance = this;
    // Without an audio source on this object, playdamage and hitSound keep whatever they already
    // held.
    if (auto* source = GetComponent<hp::AudioSource>()) {
        playdamage = source;
        source->clip = hit;
        hitSound = source;
    }
    if (GameManager::instance) player = GameManager::instance->Player;
}

void PlayerDamage::playerDie() {
    if (player) {
        // A kinematic body is no longer moved by forces or gravity, so the player stays where it
        // was hit.
        if (auto* body = player->GetComponent<hp::Rigidbody>()) body->isKinematic = true;
    }
    if (playdamage) playdamage->Play();
    Die = true;
    if (damageImages) {
        // The draw starts at 1, so child 0 is never picked as an overlay.
        int r = hp::Random::range(1, 4);
        if (hp::Transform* overlay = damageImages->transform().GetChild(static_cast<size_t>(r)))
            overlay->gameObject().SetActive(true);
    }
    RagdollStep();
}

void PlayerDamage::PlayerDieThroughZombie() {
    if (ragDoll) ragDoll->transform().LookAt(transform().position() + hp::Vector3(0.0f, 1.0f, 0.0f));
    RagdollStep();
}

void PlayerDamage::RagdollStep() {
    if (!ragDollActive) return;
    if (ragDoll) {
        // Activated first, then posed, then pushed, so that the force acts on a live body at its
        // final place. The push follows the world's forward axis, not the ragdoll's facing.
        ragDoll->SetActive(true);
        if (PlayerPosition)
            ragDoll->transform().SetPositionAndRotation(PlayerPosition->transform().position(),
                                                        PlayerPosition->transform().rotation());
        if (auto* body = ragDoll->GetComponent<hp::Rigidbody>()) body->AddForce(hp::Vec3::forward * 300.0f);
    }
    ragDollActive = false;
    if (player) player->SetActive(false);
}

HP_REFLECT(PlayerDamage)
    .field("ragDoll", &PlayerDamage::ragDoll)
    .field("player", &PlayerDamage::player)
    .field("Die", &PlayerDamage::Die)
    .field("instance", &PlayerDamage::instance)
    .field("hitSound", &PlayerDamage::hitSound)
    .field("PlayerPosition", &PlayerDamage::PlayerPosition)
    .field("hit", &PlayerDamage::hit)
    .field("playdamage", &PlayerDamage::playdamage)
    .field("damageImages", &PlayerDamage::damageImages)
    .field("damageSounds", &PlayerDamage::damageSounds)
    .op("playerDie", &PlayerDamage::playerDie)
    .op("PlayerDieThroughZombie", &PlayerDamage::PlayerDieThroughZombie);
