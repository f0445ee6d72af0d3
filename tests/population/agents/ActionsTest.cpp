// Trades, attacks, feeding at a worker, mating attempts and the reward terms.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/Animator.h"
#include "population/agents/Actions.h"
#include "population/agents/AgentFixture.h"
#include "population/agents/InteractionAnimations.h"
#include "population/agents/Rewards.h"

using namespace hp;
using namespace hp::test;
using Label = Actions::TypeOfActionBeingPerformed;
using Anim = InteractionAnimations::MyState;
using Type = MemoryOfRelationships::TypeRelationship;

namespace {

// Sets up two live citizens one metre apart for each test. Most tests overwrite the chemical
// stocks, so that the traded amounts can be worked out by hand.
class ActionsTest : public AgentFixture {
protected:
    void SetUp() override {
        // Must run first: it resets the citizen registry and builds the floor and Markov template,
        // so citizens made earlier would be dropped from the registry.
        AgentFixture::SetUp();
        hunter = &citizen(Vector3(0.0f), genomeWith({10, 11, 12, 13}));
        victim = &citizen(Vector3(1.0f, 0.0f, 0.0f), genomeWith({10, 11, 12}));
        // Hunger thresholds 15 → a quarter is 3.75.
        ASSERT_FLOAT_EQ(hunter->metabolism->gajoFomeEnergyThereshold, 15.0f);
        // The amounts in the tests rest on this threshold. A fatal failure here keeps the test
        // body from running with other numbers.
        ASSERT_FLOAT_EQ(victim->metabolism->gajoFomeEnergyThereshold, 15.0f);
    }
    Actions& act(GajoCitizen& g) { return *g.behavior->actions; }
    Anim animOf(GajoCitizen& g) { return g.behavior->actions->myanimations->interactionState; }
    GajoCitizen* hunter = nullptr;
    GajoCitizen* victim = nullptr;
};

TEST_F(ActionsTest, TradeSettlesEveryOfferWithTheFirstCounterOffer) {
    // A citizen offers what it holds above a quarter of its threshold: 20 - 3.75 = 16.25 and 10 -
    // 3.75 = 6.25. Its 2 of the third chemical is below 3.75, so none of that is offered.
    hunter->metabolism->chemicals = {20.0f, 10.0f, 2.0f};  // offers 0 (16.25) and 1 (6.25)
    victim->metabolism->chemicals = {1.0f, 3.0f, 9.75f};   // counter-offer only chemical 2 (6)
    // With false the trade is only a trial: it returns the value and records the gain for both
    // sides, but leaves the stocks alone.
    float v = act(*hunter).negoceia(victim, false);
    // Amounts min(16.25, 6) = 6 and min(6.25, 6) = 6: sum 12, nothing moves on a trial.
    EXPECT_FLOAT_EQ(v, 1.0f - 1.0f / 12.0f);
    EXPECT_FLOAT_EQ(memoryOf(*hunter).ganhoTradingOrSocializing, 12.0f);
    EXPECT_FLOAT_EQ(memoryOf(*victim).ganhoTradingOrSocializing, 12.0f);
    EXPECT_FLOAT_EQ(hunter->metabolism->chemicals[0], 20.0f);

    // The hunter gives 6 of chemical 0 and 6 of chemical 1 and gets 12 of chemical 2.
    act(*hunter).negoceia(victim, true);
    EXPECT_FLOAT_EQ(hunter->metabolism->chemicals[0], 14.0f);
    EXPECT_FLOAT_EQ(hunter->metabolism->chemicals[1], 4.0f);
    EXPECT_FLOAT_EQ(hunter->metabolism->chemicals[2], 14.0f);
    EXPECT_FLOAT_EQ(victim->metabolism->chemicals[0], 7.0f);
    EXPECT_FLOAT_EQ(victim->metabolism->chemicals[1], 9.0f);
    // The one counter-offer of 6 pays for both offers, and it is not reduced after the first. 9.75
    // - 12 = -2.25, so a trade can leave a stock below zero.
    EXPECT_FLOAT_EQ(victim->metabolism->chemicals[2], -2.25f);
}

TEST_F(ActionsTest, TradeEdgeCases) {
    // Sum 1 gives 0 although a unit changed hands.
    hunter->metabolism->chemicals = {4.75f, -1.0f, -1.0f};
    // Both sides hold 4.75 of chemical 0, exactly 1 above the 3.75 they keep. The sum is 1 and the
    // value 1 - 1/1 = 0, so a return of 0 alone does not mean that no trade took place; the
    // recorded gain tells the two apart.
    victim->metabolism->chemicals = {4.75f, 1.0f, 1.0f};
    EXPECT_FLOAT_EQ(act(*hunter).negoceia(victim, true), 0.0f);
    EXPECT_FLOAT_EQ(memoryOf(*hunter).ganhoTradingOrSocializing, 1.0f);
    // Giving and taking the same chemical leaves the stocks as they were.
    hunter->metabolism->chemicals = {1.0f, 50.0f, 1.0f};
    victim->metabolism->chemicals = {1.0f, 30.0f, 1.0f};
    float v = act(*hunter).negoceia(victim, true);
    EXPECT_FLOAT_EQ(v, 1.0f - 1.0f / 26.0f);
    EXPECT_FLOAT_EQ(hunter->metabolism->chemicals[1], 50.0f);
    EXPECT_FLOAT_EQ(victim->metabolism->chemicals[1], 30.0f);
    // No prey: 0 and nothing recorded.
    memoryOf(*hunter).ganhoTradingOrSocializing = 5.0f;
    EXPECT_FLOAT_EQ(act(*hunter).negoceia(nullptr, true), 0.0f);
    // The 5 was put there beforehand so that a write by the call without a partner would show.
    EXPECT_FLOAT_EQ(memoryOf(*hunter).ganhoTradingOrSocializing, 5.0f);
}

TEST_F(ActionsTest, AttackOnAVictimWithNothingToGiveFails) {
    hunter->metabolism->chemicals = {50.0f, 50.0f, 50.0f};
    // All three stocks are below the 3.75 that a citizen keeps, so there is nothing to take,
    // however much the attacker holds.
    victim->metabolism->chemicals = {2.0f, 3.0f, 1.0f};
    // Energy is drawn at random when a citizen is made, so the tests compare against a reading
    // taken just before the action.
    float energy = hunter->metabolism->energy;
    float v = act(*hunter).ataca(victim);
    EXPECT_FLOAT_EQ(v, 0.0f);
    // On a failed attack both sides get a LOSE animation; the YES and NO forms tell the one who
    // started it from the one attacked.
    EXPECT_EQ(animOf(*hunter), Anim::ATACK_YESinitiative_LOSE);
    EXPECT_EQ(animOf(*victim), Anim::ATACK_NOinitiative_LOSE);
    // The labels differ between the two: after a failure the attacker is marked as not
    // cooperating, while the victim is marked as cooperating.
    EXPECT_EQ(hunter->whatAmIDoing, Label::ATACA_NAOCOOPERA);
    EXPECT_EQ(victim->whatAmIDoing, Label::ATACA_COOPERA);
    EXPECT_FALSE(memoryOf(*hunter).isCooperativeInteractionC);
    // The attack costs 5 energy even when it gains nothing.
    EXPECT_FLOAT_EQ(hunter->metabolism->energy, energy - 5.0f);
    // The attack links both for 10 − 2.5 × relaxation seconds.
    EXPECT_EQ(link(*hunter).interactionState, InteractionHandler::InteractionState::WANTS_TO_GET_LINK);
    EXPECT_EQ(link(*hunter).interactingPartner(), victim);
    EXPECT_FLOAT_EQ(mind(*victim).dispatcherSpeed, 10.0f);
    // The animation state also reaches the animator as flags, with separate ones for the two
    // roles.
    EXPECT_TRUE(hunter->animator()->GetBool("ataca"));
    EXPECT_TRUE(hunter->animator()->GetBool("initiativeLose"));
    EXPECT_TRUE(victim->animator()->GetBool("noInitiativeLose"));
}

TEST_F(ActionsTest, SuccessfulAttackIsCooperativeAndShorterWhenRelaxed) {
    mind(*hunter).relaxation = 1.0f;
    hunter->metabolism->chemicals = {50.0f, 1.0f, 1.0f};
    // The victim's 40 of chemical 1 is well above 3.75, and the hunter has plenty of chemical 0 to
    // set against it, so the exchange has a positive value and the attack counts as won.
    victim->metabolism->chemicals = {1.0f, 40.0f, 1.0f};
    float v = act(*hunter).ataca(victim);
    EXPECT_GT(v, 0.0f);
    EXPECT_EQ(animOf(*hunter), Anim::ATACK_YESinitiative_WIN);
    EXPECT_EQ(hunter->whatAmIDoing, Label::ATACA_COOPERA);
    EXPECT_TRUE(memoryOf(*victim).isCooperativeInteractionC);
    // 10 - 2.5 * 1 = 7.5 seconds.
    EXPECT_FLOAT_EQ(mind(*victim).dispatcherSpeed, 7.5f);
    // An attack by or on a citizen that is not alive only aims and pays.
    GajoCitizen& third = citizen(Vector3(0.0f, 0.0f, 3.0f), genomeWith({10}));
    third.iEstado = GajoCitizen::GajoState::ZOMBIE;
    float energy = hunter->metabolism->energy;
    EXPECT_FLOAT_EQ(act(*hunter).ataca(&third), 0.0f);
    EXPECT_FLOAT_EQ(hunter->metabolism->energy, energy - 5.0f);
    // No outcome is decided, so the label stays at the plain ATACA instead of one of the two
    // cooperation labels.
    EXPECT_EQ(hunter->whatAmIDoing, Label::ATACA);
}

TEST_F(ActionsTest, TrackedCitizenMirrorsItsLabels) {
    // The global label follows the citizen whose id is stored here. The hunter's wandering below
    // therefore leaves the victim's REPRODUZ in place.
    Global::whoIsBeingTracked = victim->id;
    act(*victim).reproduz();
    EXPECT_EQ(Global::whatAmIDoing, Label::REPRODUZ);
    act(*hunter).wander();
    EXPECT_EQ(Global::whatAmIDoing, Label::REPRODUZ);
    EXPECT_FLOAT_EQ(mind(*hunter).dispatcherSpeed, 5.0f);
    act(*victim).attemptMate(hunter, false);
    EXPECT_EQ(Global::whatAmIDoing, Label::REPRODUZ);  // mating labels are not mirrored
}

TEST_F(ActionsTest, EatingAtAWorkerTakesTheStockMinusTen) {
    GameObject& go = GameObject::Create("Worker");
    go.transform().setPosition(Vector3(0.0f, 0.0f, 1.0f));
    GajoWorker& w = go.AddComponent<GajoWorker>();
    w._chemicals = {25.0f, 8.0f, 100.0f};
    // A stock of 0 still counts as held, while -1 does not. This is why chemical 2 is fed and
    // chemical 1 is skipped.
    hunter->metabolism->chemicals = {10.0f, -1.0f, 0.0f};  // holds chemicals 0 and 2
    float total = act(*hunter).ataca(&w);
    // Citizen 0 ← worker 1 (8: all of it), citizen 2 ← worker 0 (25: 15, leaving 15).
    EXPECT_FLOAT_EQ(total, 8.0f + 15.0f);
    EXPECT_FLOAT_EQ(w._chemicals[1], 0.0f);
    EXPECT_FLOAT_EQ(w._chemicals[0], 15.0f);
    // Untouched, because neither of the chemicals the citizen holds is fed from the worker's third
    // stock.
    EXPECT_FLOAT_EQ(w._chemicals[2], 100.0f);
    EXPECT_FLOAT_EQ(hunter->metabolism->chemicals[0], 18.0f);
    EXPECT_FLOAT_EQ(hunter->metabolism->chemicals[2], 15.0f);
    EXPECT_EQ(hunter->whatAmIDoing, Label::COME_PRODUTOR);
    EXPECT_FLOAT_EQ(mind(*hunter).dispatcherSpeed, 12.0f);
    // The gain is the last portion over the stocks before feeding (10 + 0).
    EXPECT_FLOAT_EQ(memoryOf(*hunter).ganhoTradingOrSocializing, 15.0f / 10.0f);
    // No link: the behaviour steps go on.
    EXPECT_EQ(link(*hunter).interactionState, InteractionHandler::InteractionState::NEPIA);
    // The interaction flag is set although the link state stays at NEPIA, so the two must not be
    // read as one condition.
    EXPECT_TRUE(link(*hunter).isInteracting);
    EXPECT_EQ(w._client.get(), hunter);
    // The cast picks the worker overload of ataca; a bare nullptr would fit the citizen overload
    // as well.
    EXPECT_FLOAT_EQ(act(*hunter).ataca(static_cast<GajoWorker*>(nullptr)), 0.0f);
}

TEST_F(ActionsTest, MatingAttemptAcceptedOrRefused) {
    GajoCitizen& mate = *victim;
    mate.metabolism->connectedness = 10.0f;  // below 2 × 15: accepts
    float conn = hunter->metabolism->connectedness;
    // With false the mate accepts, and link, labels and animations are set, but reproduction does
    // not follow.
    EXPECT_FLOAT_EQ(act(*hunter).attemptMate(&mate, false), 1.0f);
    EXPECT_EQ(animOf(*hunter), Anim::MATE_YESinitiative_WIN);
    EXPECT_EQ(animOf(mate), Anim::MATE_NOinitiative_WIN);
    EXPECT_EQ(mate.whatAmIDoing, Label::ATTEMPT_MATE_COOPERA);
    EXPECT_FLOAT_EQ(mind(*hunter).dispatcherSpeed, 2.5f);  // overwrites the link's 5 s
    EXPECT_FLOAT_EQ(mind(mate).dispatcherSpeed, 5.0f);
    EXPECT_FLOAT_EQ(hunter->metabolism->connectedness, conn + 5.0f);  // the link's boost only
    // Releases the link so that the next attempt starts from an unlinked pair.
    link(*hunter).stop();

    // For real: reproduction comes last (wait 2 s, energy − 5) and both get a second boost.
    float energy = hunter->metabolism->energy;
    // Read again, because the first attempt has already raised the connectedness by 5.
    conn = hunter->metabolism->connectedness;
    EXPECT_FLOAT_EQ(act(*hunter).attemptMate(&mate, true), 1.0f);
    // The 2 seconds of reproduction replace the 2.5 seconds of the attempt, which shows that
    // reproduction runs after the attempt has set its own wait.
    EXPECT_FLOAT_EQ(mind(*hunter).dispatcherSpeed, 2.0f);
    EXPECT_FLOAT_EQ(hunter->metabolism->energy, energy - 5.0f);
    // 5 from the new link and 5 more from the completed mating.
    EXPECT_FLOAT_EQ(hunter->metabolism->connectedness, conn + 10.0f);
    EXPECT_EQ(hunter->whatAmIDoing, Label::REPRODUZ);
    link(*hunter).stop();

    // 100 is above the limit of 2 * 15 = 30, so the mate now refuses: the result is 0, the mate is
    // not linked, and the interaction is recorded as not cooperative.
    mate.metabolism->connectedness = 100.0f;
    EXPECT_FLOAT_EQ(act(*hunter).attemptMate(&mate, true), 0.0f);
    EXPECT_EQ(animOf(*hunter), Anim::MATE_YESinitiative_LOSE);
    EXPECT_EQ(mate.whatAmIDoing, Label::ATTEMPT_MATE_NAOCOOPERA);
    EXPECT_FALSE(link(mate).isInteracting);
    EXPECT_FALSE(memoryOf(*hunter).isCooperativeInteractionC);
    EXPECT_FLOAT_EQ(act(*hunter).attemptMate(nullptr, true), 0.0f);
}

TEST_F(ActionsTest, RewardTerms) {
    Rewards& r = *mind(*hunter).rewards;
    Metabolism& m = *hunter->metabolism;
    MemoryOfRelationships& mem = memoryOf(*hunter);
    // Both thresholds are fixed here so that the expected terms do not depend on the genome.
    m.gajoFomeEnergyThereshold = 15.0f;
    m.connectednessLevelForSuccessThreshold = 15.0f;
    struct Case {
        Type type;
        float energy, connectedness;
        float urgency;
    };
    // The expected numbers fit a term of 1/4 raised to level / threshold: 1 at zero, 1/4 at 15,
    // 1/16 at 30 and 1/64 at 45. VOID adds the terms of energy and connectedness, TRADE doubles
    // the energy term and SOCIAL doubles the connectedness term. For SOCIAL at 7.5 that is 2 * 1/2
    // = 1.
    const Case cases[] = {
        {Type::VOID, 0.0f, 0.0f, 1.0f},    // 2, clamped
        {Type::VOID, 15.0f, 15.0f, 0.5f},  // 0.25 + 0.25
        {Type::VOID, -5.0f, 30.0f, 1.0f / 16 + 1.0f},
        {Type::TRADE, 15.0f, 0.0f, 0.5f},
        {Type::TRADE, 30.0f, 0.0f, 2.0f / 16},
        {Type::SOCIAL, 0.0f, 45.0f, 2.0f / 64},
        {Type::SOCIAL, 0.0f, 7.5f, 1.0f},
    };
    for (const Case& c : cases) {
        mem.typeOfInteraction = c.type;
        m.energy = c.energy;
        m.connectedness = c.connectedness;
        // The table holds some sums before clamping, such as 1/16 + 1, so the expected value is
        // capped at 1 here as urg caps its result.
        EXPECT_NEAR(r.urg(), std::min(c.urgency, 1.0f), 1e-5);
    }
    mem.typeOfInteraction = Type::VOID;
    mind(*hunter).distanciaObjectivo = 4.0f;
    // Without a partner the motivation is one over the distance to the goal, so 4 gives 0.25.
    EXPECT_FLOAT_EQ(r.mot(), 0.25f);
    mind(*hunter).distanciaObjectivo = 0.0f;
    // Distance 0 gives the full 1 and not a division by zero.
    EXPECT_FLOAT_EQ(r.mot(), 1.0f);
    mem.typeOfInteraction = Type::TRADE;
    mem.ganhoTradingOrSocializing = 4.0f;
    // A gain of 4 gives 1 - 1/4 = 0.75, which is then weighted by 0.85.
    EXPECT_FLOAT_EQ(r.mot(), 0.75f * 0.85f);
    mem.ganhoTradingOrSocializing = 0.5f;  // 1 − 1/g < 0: clamped
    EXPECT_FLOAT_EQ(r.mot(), 0.0f);
    mem.typeOfInteraction = Type::SOCIAL;
    mem.isCooperativeInteractionC = true;
    m.connectedness = 3.0f;
    EXPECT_FLOAT_EQ(r.mot(), 1.0f);

    // Appraisal: 0.25 × mot + 0.25 × urg + the carried bonus, which is then spent.
    mem.typeOfInteraction = Type::VOID;
    mind(*hunter).distanciaObjectivo = 2.0f;
    m.energy = 15.0f;
    m.connectedness = 15.0f;
    mind(*hunter).sucessoAccaoAnterior = 1.0f;
    // Distance 2 gives a motivation of 0.5, and both levels at their thresholds give an urgency of
    // 0.5, so the sum is 0.125 + 0.125 + 1 = 1.25.
    EXPECT_FLOAT_EQ(r.calculatesAppraisal(), 0.25f * 0.5f + 0.25f * 0.5f + 1.0f);
    // Clearing the bonus keeps it from being counted again in the next appraisal.
    EXPECT_FLOAT_EQ(mind(*hunter).sucessoAccaoAnterior, 0.0f);

    // Bonus: kept when positive, or for moves and wandering toward a near target.
    BehaviorAI& b = mind(*hunter);
    r.determinesBonusReward(5, 0.4f);
    EXPECT_FLOAT_EQ(b.sucessoAccaoAnterior, 0.4f);
    // The negative bonus is not merely ignored: it also replaces the 0.4 stored before with 0.
    r.determinesBonusReward(5, -0.2f);
    EXPECT_FLOAT_EQ(b.sucessoAccaoAnterior, 0.0f);
    b.bPertoPrey = true;
    // State 2 with the prey near keeps even a negative bonus, so a move that went badly is carried
    // into the next appraisal as a penalty.
    r.determinesBonusReward(2, -0.2f);
    EXPECT_FLOAT_EQ(b.sucessoAccaoAnterior, -0.2f);
    // State 1 is the move toward a mate. The nearness of the prey set above does not count for it,
    // so the negative bonus is dropped.
    r.determinesBonusReward(1, -0.2f);
    EXPECT_FLOAT_EQ(b.sucessoAccaoAnterior, 0.0f);
}

TEST_F(ActionsTest, MovementOrders) {
    Actions& a = act(*hunter);
    float energy = hunter->metabolism->energy;
    EXPECT_FLOAT_EQ(a.move(Vector3(3.0f, 0.0f, 0.0f)), 0.0f);
    EXPECT_EQ(hunter->whatAmIDoing, Label::MOVE);
    EXPECT_FLOAT_EQ(mind(*hunter).dispatcherSpeed, 1.0f);
    // A step costs 0.01 energy, far less than the 5 of an attack or a reproduction.
    EXPECT_FLOAT_EQ(hunter->metabolism->energy, energy - 0.01f);
    EXPECT_FLOAT_EQ(a.move(static_cast<GajoCitizen*>(nullptr)), 0.0f);
    // The zero vector wanders instead; a zero preferred position orders no further movement.
    hunter->walker->preferedPosition = Vector3(0.0f);
    hunter->walker->goalPoints = {Vector3(0.0f)};
    EXPECT_FLOAT_EQ(a.move(Vector3(0.0f)), 0.0f);
    EXPECT_EQ(hunter->whatAmIDoing, Label::WANDER);
    EXPECT_FLOAT_EQ(mind(*hunter).dispatcherSpeed, 5.0f);
    GameObject& spot = GameObject::Create("Spot");
    spot.transform().setPosition(Vector3(1.0f, 2.0f, 3.0f));
    // Unlike move, which returns 0 above, this static helper returns a small positive value.
    EXPECT_FLOAT_EQ(Actions::moveToMate(*hunter, spot), 0.01f);
}

}  // namespace
