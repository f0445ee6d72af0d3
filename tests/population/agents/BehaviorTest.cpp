// Sensing, crowding, assessment, the repetition limit, the reward cap and the snapshot labels.

#include <gtest/gtest.h>

#include "platform/core/Layers.h"
#include "population/agents/Actions.h"
#include "population/agents/AgentFixture.h"
#include "population/agents/Rewards.h"

using namespace hp;
using namespace hp::test;

namespace {

// Diet bits 13, 14, 15 of the hunter against the chemicals 10, 11, 12 of the prey, and the diet bits
// of the mate.
const std::vector<int> kHunter = genomeWith({13});                // eats genomes with bit 10 set
const std::vector<int> kPrey = genomeWith({10, 11, 12, 14, 15});  // bit 10: prey; 13..15 differ: no mate
const std::vector<int> kMate = genomeWith({11, 12, 13});          // same diet: mate; 10..12 = 0 1 1: no prey

class BehaviorTest : public AgentFixture {};

TEST(BehaviorMatch, PreyAndMateRules) {
    EXPECT_TRUE(BehaviorAI::matchesAsPrey(kHunter, kPrey));
    EXPECT_FALSE(BehaviorAI::matchesAsPrey(kHunter, kMate));
    EXPECT_TRUE(BehaviorAI::matchesAsMate(kHunter, kMate));
    EXPECT_FALSE(BehaviorAI::matchesAsMate(kHunter, kPrey));
    // Any one equal pair makes prey (here bit 15 against bit 12); none equal, no prey.
    EXPECT_TRUE(BehaviorAI::matchesAsPrey(genomeWith({13}), genomeWith({11})));
    EXPECT_FALSE(BehaviorAI::matchesAsPrey(genomeWith({}), genomeWith({10, 11, 12})));
    // Two of three diet bits equal make a mate.
    EXPECT_TRUE(BehaviorAI::matchesAsMate(genomeWith({13, 14}), genomeWith({13})));
    EXPECT_FALSE(BehaviorAI::matchesAsMate(genomeWith({13, 14}), genomeWith({15})));
}

TEST_F(BehaviorTest, AloneInTheWorldNothingIsNear) {
    GajoCitizen& g = citizen(Vector3(0.0f), kHunter);
    BehaviorAI& b = mind(g);
    b.scanNeighbourhood();
    b.accessesSituation();
    EXPECT_FALSE(b.closestPrey);
    EXPECT_FALSE(b.closestMate);
    EXPECT_FALSE(b.closestProdutor);
    EXPECT_FALSE(b.bPreyExists || b.bMateExists || b.bProdutorExists);
    EXPECT_TRUE(chain(g).holds(MarkovTemplate::Sensor::longe));
    EXPECT_TRUE(chain(g).holds(MarkovTemplate::Sensor::perto));  // producers enabled
    Global::hasProdutores = false;
    EXPECT_FALSE(chain(g).holds(MarkovTemplate::Sensor::perto));
}

TEST_F(BehaviorTest, ScanFindsClosestPreyAndMateAndCountsNeighbours) {
    GajoCitizen& me = citizen(Vector3(0.0f), kHunter);
    GajoCitizen& farPrey = citizen(Vector3(2.0f, 0.0f, 0.0f), kPrey);
    GajoCitizen& nearPrey = citizen(Vector3(0.0f, 0.0f, 1.0f), kPrey);
    GajoCitizen& mate = citizen(Vector3(-2.5f, 0.0f, 0.0f), kMate);
    GajoCitizen& tiedMate = citizen(Vector3(2.5f, 0.0f, 0.0f), kMate);  // same distance: the earlier wins
    GajoCitizen& busy = citizen(Vector3(0.5f, 0.0f, 0.0f), kPrey);
    link(busy).isInteracting = true;
    GajoCitizen& dead = citizen(Vector3(0.2f, 0.0f, 0.0f), kMate);
    dead.iEstado = GajoCitizen::GajoState::ZOMBIE;
    citizen(Vector3(5.0f, 0.0f, 0.0f), kMate);  // within proxemia 5.25, beyond hitDistance + 1

    BehaviorAI& b = mind(me);
    b.scanNeighbourhood();
    EXPECT_EQ(b.closestPrey.get(), &nearPrey);
    EXPECT_FLOAT_EQ(b.distanceToClosestPrey, 1.0f);
    EXPECT_EQ(b.closestMate.get(), &mate);
    EXPECT_FLOAT_EQ(b.distanceToClosestMate, 2.5f);
    (void)farPrey;
    (void)tiedMate;
    // Within 4.1: far prey, near prey, both mates, busy; within 5.25 also the one at 5.
    EXPECT_EQ(me.bInteractingNeighbours, 5);
    EXPECT_EQ(me.bNumNeighbours, 6);

    // Assessment: the prey is within 3 × RAIO (1.5); the mate is within reproductive distance 3.1.
    b.accessesSituation();
    EXPECT_TRUE(b.bPertoPrey && b.bPreyExists);
    EXPECT_TRUE(b.bPertoMate && b.bMateExists);
    EXPECT_TRUE(b.bDesconhecido);
    EXPECT_FALSE(b.bConhecido);
    memoryOf(me).setInteractionPartner(mate.id, 0.0f, MemoryOfRelationships::TypeRelationship::SOCIAL);
    b.accessesSituation();
    EXPECT_TRUE(b.bConhecido);  // a near mate overrides what the prey set
    EXPECT_FALSE(b.bDesconhecido);
    EXPECT_TRUE(b.bNInteract);
    chain(me).currentState = 9;
    b.accessesSituation();
    EXPECT_TRUE(b.bInteract);
    EXPECT_FALSE(b.bNInteract);
}

TEST_F(BehaviorTest, CrowdedMateIsReplacedByTheLastCompatibleOutsider) {
    int gajos = LayerMask::NameToLayer("Gajos");
    if (gajos < 0) LayerMask::define(8, "Gajos");
    GajoCitizen& me = citizen(Vector3(0.0f, 0.0f, 20.0f), kHunter);
    GajoCitizen& mate = citizen(Vector3(0.0f), kMate);
    for (int i = 0; i < 5; ++i)
        citizen(Vector3(0.3f * (i + 1), 0.0f, 0.0f), kPrey);  // crowd: 6 with the mate
    GajoCitizen& outsider = citizen(Vector3(0.0f, 0.0f, 40.0f), kMate);
    BehaviorAI& b = mind(me);
    b.scanNeighbourhood();
    EXPECT_EQ(b.closestMate.get(), &outsider);
    EXPECT_FLOAT_EQ(b.distanceToClosestMate, 20.0f);  // the distance is not updated
    (void)mate;

    // With five around the mate (itself included) it is kept.
    Destroy(outsider.gameObject());
    engine().flushPending();
    CitizenFactory::listaGajos.back().reset();
    Destroy(CitizenFactory::listaGajos[6]->gameObject());
    CitizenFactory::listaGajos[6].reset();
    engine().flushPending();
    b.scanNeighbourhood();
    EXPECT_EQ(b.closestMate.get(), &mate);
}

TEST_F(BehaviorTest, RepetitionLimitTurnsTheThirdMatingIntoWandering) {
    GajoCitizen& me = citizen(Vector3(0.0f), kHunter);
    GajoCitizen& mate = citizen(Vector3(1.0f, 0.0f, 0.0f), kMate);
    BehaviorAI& b = mind(me);
    b.scanNeighbourhood();
    ASSERT_EQ(b.closestMate.get(), &mate);
    mate.metabolism->connectedness = 1000.0f;  // refuses: no link is made
    b.performAction(7);
    EXPECT_EQ(me.whatAmIDoing, Actions::TypeOfActionBeingPerformed::ATTEMPT_MATE_NAOCOOPERA);
    b.performAction(7);
    EXPECT_EQ(me.whatAmIDoing, Actions::TypeOfActionBeingPerformed::ATTEMPT_MATE_NAOCOOPERA);
    EXPECT_EQ(b.qtInteractionsWithThisPartner, 1);
    b.performAction(7);
    EXPECT_EQ(b.qtInteractionsWithThisPartner, 2);
    EXPECT_EQ(me.whatAmIDoing, Actions::TypeOfActionBeingPerformed::MOVE);  // carried out as state 3
    EXPECT_FLOAT_EQ(b.distanciaObjectivo, 100.0f);
    // The snapshot still names the chosen state.
    b.actionPerformed = 7;
    b.registaMemoria();
    EXPECT_EQ(b.snapshot.action, "Attempt_Social_NCoop");
}

TEST_F(BehaviorTest, MissingTargetsLogTheirErrors) {
    GajoCitizen& me = citizen(Vector3(0.0f), kHunter);
    BehaviorAI& b = mind(me);
    b.scanNeighbourhood();
    b.performAction(1);
    b.performAction(5);
    b.performAction(10);
    EXPECT_TRUE(logged("Move MATE mas sem closestMate VIVOplease increase the size of the population?"));
    EXPECT_TRUE(logged("CONHECIDO mas sem closestMate VIVO"));
    EXPECT_TRUE(
        logged("DesConhecido Prey mas sem closestPrey"
               "VIVO"));
    b.performAction(11);  // nothing to attack: rest, nothing more
    EXPECT_FLOAT_EQ(b.distanciaObjectivo, 100.0f);
    EXPECT_FALSE(link(me).isInteracting);
}

TEST_F(BehaviorTest, StepLearnsACappedRewardAndLabelsTheSnapshot) {
    GajoCitizen& me = citizen(Vector3(0.0f), kHunter);
    BehaviorAI& b = mind(me);
    // A carried bonus of 50 makes this step's reward ≥ 10: learned as 0.9, capped at weight 1.
    b.sucessoAccaoAnterior = 50.0f;
    me.metabolism->energy = 500.0f;
    me.metabolism->connectedness = 500.0f;  // neither hungry nor in heat
    MarkovGajo& c = chain(me);
    for (auto& s : c.stateList)
        for (auto& t : s.transicoes) t.probabilidade = 0.05f;
    b.processBehavior();
    EXPECT_EQ(b.actionPerformed, 3);  // alone, sated: 0 → 3 (longe or perto)
    EXPECT_FLOAT_EQ(b.reward, 9.0f);
    // The gain goes to the first 0 → 3 transition (position 4, on ht and longe), not the one taken.
    EXPECT_FLOAT_EQ(c.stateList[0].transicoes[4].probabilidade, 0.95f);
    EXPECT_FLOAT_EQ(c.stateList[0].transicoes[7].probabilidade, 0.05f);
    EXPECT_EQ(b.snapshot.action, "Wander");
    EXPECT_EQ(b.lastActionPerformed, 3);
    EXPECT_EQ(b.time, 1);
    // A step in state 12 is labelled "Move".
    b.actionPerformed = 12;
    b.registaMemoria();
    EXPECT_EQ(b.snapshot.action, "Move");
    b.cleanMemoria();
    EXPECT_EQ(b.snapshot.actionPerformed, 1);
    EXPECT_EQ(b.snapshot.typeOfInteraction, MemoryOfRelationships::TypeRelationship::VOID);
}

TEST_F(BehaviorTest, SensorTextAndDebugText) {
    GajoCitizen& me = citizen(Vector3(0.0f), kHunter);
    BehaviorAI& b = mind(me);
    b.bFome = true;
    EXPECT_EQ(b.showSensors(),
              " FOME-True HEAT-False PERTO_PREY-False PREY_EXISTS-False PERTO_MATE-False MATE_EXISTS-False"
              " CONHECIDO-False DESCONHECIDO-False INTERACT-False NINTERACT-False EMERGENCY-False");
    memoryOf(me).setInteractionPartner(7, 0.0f, MemoryOfRelationships::TypeRelationship::TRADE);
    std::string d = b.getDebugString();
    EXPECT_NE(d.find("Time Step 0\n"), std::string::npos);
    EXPECT_NE(d.find("Interactions w/:(7,1,0) \n"), std::string::npos);
    EXPECT_NE(d.find("Fome: True; Heat: False; bPertoPrey: False; bPertoMate: False\n"), std::string::npos);
}

}  // namespace
