// Links between citizens, the dispatch sequence's timing, the relationship memory, and the citizen's
// life: death, the walk to the cemetery, rebirth with a voted genome, removal.

#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/nav/NavMeshAgent.h"
#include "population/agents/Actions.h"
#include "population/agents/AgentFixture.h"
#include "population/agents/ResetVariablesInteraction.h"

using namespace hp;
using namespace hp::test;
using LinkState = InteractionHandler::InteractionState;
using Type = MemoryOfRelationships::TypeRelationship;

namespace {

// Links are driven by hand here through startInteraction, stopInteraction and the memory's own
// methods, and both citizens are inspected, because a link keeps mirrored state in each partner:
// link state, dispatcher wait, animation flag and interaction count.
class InteractionTest : public AgentFixture {};

TEST_F(InteractionTest, StartLinksBothSidesWithAMinimumWait) {
    GajoCitizen& a = citizen(Vector3(0.0f));
    GajoCitizen& b = citizen(Vector3(1.0f, 0.0f, 0.0f));
    chain(a).currentState = 7;
    float ca = a.metabolism->connectedness, cb = b.metabolism->connectedness;
    a.startInteraction(&b, 0.4f);
    for (GajoCitizen* g : {&a, &b}) {
        EXPECT_EQ(link(*g).interactionState, LinkState::WANTS_TO_GET_LINK);
        EXPECT_TRUE(link(*g).isInteracting);
        // The 0.4 asked for is raised to a wait of 2 for the dispatcher, while the memory keeps
        // the 0.4. Both sides get the same values although only a made the call.
        EXPECT_FLOAT_EQ(mind(*g).dispatcherSpeed, 2.0f);
        EXPECT_EQ(memoryOf(*g).numeroInteracoes, 1);
        EXPECT_FLOAT_EQ(memoryOf(*g).duracaoMediaInteracoes, 0.4f);
        EXPECT_TRUE(g->animator()->GetBool("interact"));
    }
    EXPECT_EQ(link(a).interactingPartner(), &b);
    EXPECT_EQ(link(b).interactingPartner(), &a);
    // The start puts the partner's chain in state 6, so b follows a's initiative instead of its
    // own choice.
    EXPECT_EQ(chain(b).currentState, 6);
    EXPECT_FLOAT_EQ(a.metabolism->connectedness, ca + 5.0f);
    EXPECT_FLOAT_EQ(b.metabolism->connectedness, cb + 5.0f);
    a.startInteraction(&b, 3.0f);
    // The second start adds 3.0 / 2, the duration over the number of interactions so far, to the
    // stored 0.4, giving 1.9.
    EXPECT_FLOAT_EQ(memoryOf(a).duracaoMediaInteracoes, 0.4f + 1.5f);

    // stop() resets both sides.
    memoryOf(b).typeOfInteraction = Type::TRADE;
    a.stopInteraction();
    for (GajoCitizen* g : {&a, &b}) {
        EXPECT_EQ(link(*g).interactionState, LinkState::NEPIA);
        EXPECT_FALSE(link(*g).isInteracting);
        // Without a link the dispatcher goes back to a wait of 0.5.
        EXPECT_FLOAT_EQ(mind(*g).dispatcherSpeed, 0.5f);
        EXPECT_EQ(memoryOf(*g).typeOfInteraction, Type::VOID);
        EXPECT_FALSE(g->animator()->GetBool("interact"));
    }
    EXPECT_EQ(link(a).interactingPartner(), nullptr);
}

TEST_F(InteractionTest, DispatcherRunsStepsAndEndsALinkAfterItsWait) {
    GajoCitizen& a = citizen(Vector3(0.0f));
    // One second after creation the first step runs.
    advance(0.9);
    EXPECT_EQ(mind(a).time, 0);
    advance(0.2);
    EXPECT_EQ(mind(a).time, 1);
    EXPECT_NE(mind(a).actionPerformed, -1);

    GajoCitizen& b = citizen(Vector3(1.0f, 0.0f, 0.0f));
    // Gives b time for its own first step before the link begins.
    advance(1.5);
    a.startInteraction(&b, 3.0f);
    // 2.5 seconds lie inside the wait of 3, so the link must still stand; 6 more make 8.5, well
    // past it, and by then the dispatcher has ended the link on both sides without a call to
    // stopInteraction.
    advance(2.5);
    EXPECT_EQ(link(a).interactionState, LinkState::WANTS_TO_GET_LINK);
    EXPECT_TRUE(link(a).isInteracting || link(a).interactionState == LinkState::NEPIA);
    advance(6.0);
    EXPECT_EQ(link(a).interactionState, LinkState::NEPIA);
    EXPECT_EQ(link(b).interactionState, LinkState::NEPIA);
    EXPECT_FALSE(link(a).isInteracting && link(a).interactingPartner() == &b);
}

TEST_F(InteractionTest, StepBackAndAffinity) {
    GajoCitizen& a = citizen(Vector3(0.0f));
    GajoCitizen& b = citizen(Vector3(0.0f, 0.0f, 0.5f));
    a.transform().setForward(Vector3(0.0f, 0.0f, 1.0f));
    b.transform().setForward(Vector3(0.0f, 0.0f, -1.0f));
    // The partner is set directly, so the step back is tested without the other effects of
    // startInteraction.
    link(a)._partner = &b;
    float h = a.navAgent()->height;
    link(a).stepAwayYourBreathIsTooStinky();
    // The step goes against a's own forward, which points along +z towards b, and its length is
    // two hundredths of the agent's height. Hence the negative z.
    EXPECT_NEAR(a.position().z, -2.0f * h / 100.0f, 1e-5);
    EXPECT_TRUE(a.animator()->GetBool("interact"));

    // Each pair holds two equal vectors, yet the scores are 1, -1 and 0.25: the result depends on
    // which mood is shared, not just on the likeness.
    EXPECT_FLOAT_EQ(InteractionHandler::psychologyAccessment({0.6f, 0.4f, 0.9f}, {0.6f, 0.4f, 0.9f}), 1.0f);
    EXPECT_FLOAT_EQ(InteractionHandler::psychologyAccessment({0.4f, 0.9f, 0.6f}, {0.4f, 0.9f, 0.6f}), -1.0f);
    EXPECT_FLOAT_EQ(InteractionHandler::psychologyAccessment({0.8f, 0.8f, 0.2f}, {0.8f, 0.8f, 0.2f}), 0.25f);
    EXPECT_FLOAT_EQ(InteractionHandler::psychologyAccessment({0.2f, 0.8f, 0.2f}, {0.2f, 0.8f, 0.2f}), 0.25f);
    // Fixed chemicals and moods make the dialog score exact: 0.5 + 1.0 = 1.5.
    a.metabolism->chemicals = {1.0f, 0.0f, 0.0f};
    b.metabolism->chemicals = {1.0f, -1.0f, 0.0f};
    mind(a).psy->mood = mind(b).psy->mood = Vector3(0.8f, 0.8f, 0.8f);
    EXPECT_FLOAT_EQ(link(a).engageInDialog(&b), 0.5f + 1.0f);
}

TEST_F(InteractionTest, AnimationFlagsAreClearedTogether) {
    GajoCitizen& a = citizen(Vector3(0.0f));
    Animator& anim = *a.animator();
    anim.SetBool("mate", true);
    anim.SetBool("initiativeWin", true);
    link(a).resetInteractionAnimationVariables();
    EXPECT_FALSE(anim.GetBool("mate"));
    EXPECT_FALSE(anim.GetBool("initiativeWin"));
    // The state behaviour clears them when its state is left.
    anim.Play("Interact");
    anim.SetBool("ataca", true);
    anim.SetBool("interact", true);
    anim.Play("Idle");
    // An update of zero length lets the animator carry out the change of state, and with it the
    // exit behaviour, without moving time on.
    anim.Update(0.0f);
    EXPECT_FALSE(anim.GetBool("ataca"));
    EXPECT_FALSE(anim.GetBool("interact"));
}

TEST_F(InteractionTest, MemoryRecordsEncounters) {
    GajoCitizen& a = citizen(Vector3(0.0f));
    GajoCitizen& b = citizen(Vector3(5.0f, 0.0f, 0.0f));
    MemoryOfRelationships& m = memoryOf(a);
    // VOID records nothing: no entry appears, and the call is missing from the total of 2 checked
    // further down.
    m.setInteractionPartner(b.id, 0.0f, Type::VOID);
    EXPECT_TRUE(m.listOfInteractionPartners.empty());
    // The value 0.0 creates an entry but does not count as a cooperation and leaves the genome at
    // zeros. The later call with 1.0 updates the same entry, copies the partner's genome and
    // raises the cooperation count to 1.
    m.setInteractionPartner(b.id, 0.0f, Type::SOCIAL);
    EXPECT_EQ(m.totalInteracoesComEsteGajo, 0);
    ASSERT_EQ(m.listOfInteractionPartners.size(), 1u);
    EXPECT_EQ(m.listOfInteractionPartners[0].dna, std::vector<int>(42, 0));
    m.setInteractionPartner(b.id, 1.0f, Type::SOCIAL);
    EXPECT_EQ(m.totalInteracoesComEsteGajo, 1);
    EXPECT_EQ(m.listOfInteractionPartners[0].dna, b.blueprint->dna);
    EXPECT_EQ(m.listOfInteractionPartners[0].qtCooperations, 1);
    EXPECT_EQ(m.totalInteractionsN, 2);
    EXPECT_EQ(m.totalCooperativeInteractionsW, 1);
    EXPECT_TRUE(m.isCooperativeInteractionC);
    EXPECT_EQ(m.typeOfInteraction, Type::SOCIAL);
    // Both SOCIAL meetings count, cooperative or not; an id without an entry gives 0.
    EXPECT_EQ(m.howManyTimesHaveWeInteractedBefore(b.id), 2);
    EXPECT_EQ(m.howManyTimesHaveWeInteractedBefore(99), 0);
    // A partner that is no longer alive leaves an all-zero genome.
    b.iEstado = GajoCitizen::GajoState::ZOMBIE;
    m.setInteractionPartner(b.id, 1.0f, Type::SOCIAL);
    EXPECT_EQ(m.listOfInteractionPartners[0].dna, std::vector<int>(42, 0));
    // No citizen here has id 77, yet the meeting gets its own entry and becomes the latest
    // partner.
    m.setInteractionPartner(77, 1.0f, Type::TRADE);
    EXPECT_EQ(m.listOfInteractionPartners.size(), 2u);
    EXPECT_EQ(m.idInteractionPartner, 77);
}

TEST_F(InteractionTest, APartnersGenomeIsTheLastLivingCitizenWithItsId) {
    GajoCitizen& me = citizen(Vector3(0.0f));
    GajoCitizen& first = citizen(Vector3(5.0f, 0.0f, 0.0f));
    GajoCitizen& last = citizen(Vector3(-5.0f, 0.0f, 0.0f));
    last.id = first.id;  // two citizens with one id (a scene may say so)
    first.blueprint->dna.assign(42, 1);
    last.blueprint->dna.assign(42, 0);
    // One set bit tells this genome both from the other citizen's ones and from the zeros stored
    // when no living partner is found.
    last.blueprint->dna[0] = 1;
    struct Case {
        const char* what;
        GajoCitizen::GajoState lastState;
        const GajoCitizen* expected;
    };
    const Case cases[] = {
        {"both alive: the later one in the list", GajoCitizen::GajoState::VIVO, &last},
        {"the later one dead: the earlier one", GajoCitizen::GajoState::ZOMBIE, &first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        last.iEstado = c.lastState;
        MemoryOfRelationships& m = memoryOf(me);
        // An empty list makes each case build its entry anew, so no genome is left over from the
        // case before.
        m.listOfInteractionPartners.clear();
        m.setInteractionPartner(first.id, 1.0f, Type::SOCIAL);
        ASSERT_EQ(m.listOfInteractionPartners.size(), 1u);
        EXPECT_EQ(m.listOfInteractionPartners[0].dna, c.expected->blueprint->dna);
    }
}

// These tests follow a citizen past its links: energy below zero makes a zombie, reaching the
// target brings rebirth in the same object, and remove() ends the citizen and frees its slot. The
// memory of partners matters throughout, since rebirth takes its votes from it.
class LifeTest : public AgentFixture {};

TEST_F(LifeTest, EnergyBelowZeroTurnsZombieAndRebirthFollowsNearTheCemetery) {
    GajoCitizen& g = citizen(Vector3(0.0f));
    GajoCitizen& partner = citizen(Vector3(1.0f, 0.0f, 0.0f));
    g.startInteraction(&partner, 5.0f);
    g.metabolism->energy = -1.0f;
    // With a radius of 0 the citizen does not count as arrived, so death and rebirth can be
    // checked in separate frames.
    g.deathRadius = 0.0f;  // stays a zombie for now
    frames(1);
    EXPECT_EQ(g.iEstado, GajoCitizen::GajoState::ZOMBIE);
    EXPECT_EQ(chain(g).currentState, 1);
    EXPECT_EQ(mind(g).snapshot.action, "Move");
    // Death stops the dispatch sequence and disables the metabolism, so nothing drains the energy
    // or picks actions until rebirth starts both again.
    EXPECT_EQ(g.runningSequences(), 0u);
    EXPECT_FALSE(g.metabolism->enabled());
    EXPECT_TRUE(g.walker->goalPoints.empty());
    EXPECT_EQ(mind(g).psy->mood, mind(g).psy->personality);
    EXPECT_FALSE(link(partner).isInteracting);  // the link was broken at death
    EXPECT_EQ(link(partner).interactionState, LinkState::NEPIA);

    // A dead citizen's step does nothing.
    int steps = mind(g).time;
    advance(3.0);
    EXPECT_EQ(mind(g).time, steps);

    // Within deathRadius of its target: reborn on the next frame with fresh needs.
    g.deathRadius = 1e30f;
    // Recorded with 0.0, the entry holds only zeros, and the unchanged genome below shows that it
    // casts no vote. If it did, each 1 in the citizen's own genome would be open to a coin flip.
    memoryOf(g).setInteractionPartner(partner.id, 0.0f, Type::SOCIAL);
    std::vector<int> genome = g.blueprint->dna;
    frames(1);
    EXPECT_EQ(g.iEstado, GajoCitizen::GajoState::VIVO);
    EXPECT_TRUE(g.metabolism->enabled());
    EXPECT_GT(g.metabolism->energy, 0.0f);
    EXPECT_EQ(g.blueprint->dna, genome);  // no recorded partner genome: unchanged
    EXPECT_TRUE(memoryOf(g).listOfInteractionPartners.empty());
    EXPECT_EQ(g.walker->goalPoints.size(), 1u);
    // Exactly one sequence runs after rebirth; a second would make the mind step twice as often.
    EXPECT_EQ(g.runningSequences(), 1u);
    advance(1.2);
    EXPECT_GT(mind(g).time, steps);
}

TEST_F(LifeTest, RebirthVotesEveryDisagreementByCoinFlip) {
    GajoCitizen& g = citizen(Vector3(0.0f));
    std::vector<int> own = genomeWith({0, 1, 2, 3});
    // The genomes agree on bits 2 and 3 and differ on 0, 1, 4 and 5. With one partner each
    // difference is a tie of one vote to one, which the coin decides.
    std::vector<int> other = genomeWith({2, 3, 4, 5});
    int changedAt4 = 0, changedAt0 = 0;
    for (int run = 0; run < 200; ++run) {
        g.blueprint->dna = own;
        IndividualRelatioship r;
        r.id = 99;
        r.dna = other;
        // Rebirth empties the memory, so the partner is entered again for each run.
        memoryOf(g).listOfInteractionPartners = {r};
        g.iEstado = GajoCitizen::GajoState::ZOMBIE;
        g.die_e_renasce();
        const std::vector<int>& d = g.blueprint->dna;
        EXPECT_EQ(d[2], 1);  // both 1
        EXPECT_EQ(d[3], 1);
        EXPECT_EQ(d[10], 0);  // both 0
        changedAt0 += d[0] == 0;
        changedAt4 += d[4] == 1;
    }
    // 200 fair flips average 100 with a standard deviation of about 7, so 60 and 140 are more than
    // five deviations away. Both directions are checked: losing a 1 at bit 0 and gaining one at
    // bit 4.
    EXPECT_GT(changedAt0, 60);
    EXPECT_LT(changedAt0, 140);
    EXPECT_GT(changedAt4, 60);
    EXPECT_LT(changedAt4, 140);

    // Two partners agreeing outvote the own bit.
    g.blueprint->dna = own;
    IndividualRelatioship r1, r2;
    r1.dna = r2.dna = other;
    // At bits 0, 1, 4 and 5 the vote is now two to one against the citizen's own, so no coin is
    // needed and the result is exact.
    memoryOf(g).listOfInteractionPartners = {r1, r2};
    g.die_e_renasce();
    EXPECT_EQ(g.blueprint->dna, other);
}

TEST_F(LifeTest, RemovalEmptiesTheSlotAndEndsEveryInteraction) {
    GajoCitizen& a = citizen(Vector3(0.0f));
    GajoCitizen& b = citizen(Vector3(1.0f, 0.0f, 0.0f));
    GajoCitizen& c = citizen(Vector3(2.0f, 0.0f, 0.0f));
    b.startInteraction(&c, 5.0f);
    // b is linked to c but remembers a, so the removal has to clear that memory as well as end a
    // link that a has no part in.
    memoryOf(b).idInteractionPartner = a.id;
    a.remove();
    // a is inspected only before the next frame; after frames(1) the test uses b and c alone.
    EXPECT_EQ(a.iEstado, GajoCitizen::GajoState::MORTO);
    EXPECT_EQ(a.behavior, nullptr);
    EXPECT_FALSE(a.walker);
    EXPECT_FALSE(CitizenFactory::listaGajos[0]);
    EXPECT_EQ(CitizenFactory::listaGajos.size(), 3u);  // no template: no successor (logged)
    EXPECT_FALSE(link(b).isInteracting);
    EXPECT_FALSE(link(c).isInteracting);
    EXPECT_EQ(memoryOf(b).idInteractionPartner, -1);
    frames(1);
    // The emptied slot stays in the list, so the citizens after it keep their index. Code that
    // walks listaGajos must expect null entries.
    EXPECT_EQ(CitizenFactory::getIndexGajo(c.id), 2);
    // The others carry on sensing with the empty slot.
    mind(b).scanNeighbourhood();
    // Either no mate or c is acceptable; the removed citizen must not turn up.
    EXPECT_EQ(mind(b).closestMate.get() == nullptr || mind(b).closestMate.get() == &c, true);
}

}  // namespace

namespace {

TEST_F(LifeTest, RemovalCreatesASuccessorFromTheGenome) {
    GameObject& adult = GameObject::Create("Adult");
    // With an adult template in the list, remove() can build a successor, unlike in the test
    // before.
    CitizenFactory::listaTemplates_Adults_Production.push_back(&adult);
    GajoCitizen& a = citizen(Vector3(0.0f));
    std::vector<int> genome = a.blueprint->dna;
    // Read before the removal, because the successor takes this number as its id.
    int nextId = CitizenFactory::qtGajosSinceBeginning;
    a.remove();
    // The successor is appended and does not reuse slot 0, so its index is 1.
    ASSERT_EQ(CitizenFactory::listaGajos.size(), 2u);
    EXPECT_FALSE(CitizenFactory::listaGajos[0]);
    GajoCitizen* successor = CitizenFactory::listaGajos[1].get();
    ASSERT_NE(successor, nullptr);
    EXPECT_EQ(successor->id, nextId);
    EXPECT_EQ(successor->iEstado, GajoCitizen::GajoState::VIVO);
    int differing = 0;
    for (size_t i = 0; i < genome.size(); ++i) differing += successor->blueprint->dna[i] != genome[i];
    // One bit in ten of 42 is about 4 on average; 14 leaves wide room for chance yet rules out an
    // unrelated genome, which would differ in about 21.
    EXPECT_LT(differing, 14);  // a mutated copy, about one bit in ten
    frames(1);
    EXPECT_EQ(CitizenFactory::getIndexGajo(nextId), 1);
}

TEST_F(LifeTest, FrameUpkeepEndsALinkWhosePartnerWalkedAway) {
    GajoCitizen& a = citizen(Vector3(0.0f));
    GajoCitizen& b = citizen(Vector3(1.0f, 0.0f, 0.0f));
    // The wait of 8 seconds is far longer than the few frames run here, so the distance, not the
    // timer, must be what ends the link.
    a.startInteraction(&b, 8.0f);
    frames(2);
    EXPECT_TRUE(link(a).isInteracting);
    b.transform().setPosition(Vector3(6.0f, 0.0f, 0.0f));  // beyond 3 × RAIO
    frames(1);
    EXPECT_FALSE(link(a).isInteracting);
    EXPECT_FALSE(link(b).isInteracting);
    EXPECT_EQ(link(a).interactionState, LinkState::NEPIA);
}

TEST_F(LifeTest, MindIsReadableThroughReflection) {
    GajoCitizen& a = citizen(Vector3(0.0f));
    const TypeInfo* t = reflect::typeOf(a);
    // Getters work on the instance pointer that fromObject returns, not on the object's own
    // address.
    void* inst = t->fromObject(&a);
    const FieldInfo* f = t->findField("behavior", inst);
    ASSERT_NE(f, nullptr);
    Value v = f->getter(inst);
    ASSERT_TRUE(v.is<RecordPtr>());
    // The record points at the live mind itself, not at a copy, and carries its type for further
    // lookups.
    EXPECT_EQ(v.get<RecordPtr>().ptr, a.behavior.get());
    EXPECT_EQ(v.get<RecordPtr>().type, reflect::find("BehaviorAI"));
    // Nested types are registered as outer and inner name joined by a dot. These checks pin the
    // numeric values, so reordering an enum breaks them.
    EXPECT_EQ(reflect::find("GajoCitizen.GajoState")->enumName(4), "ZOMBIE");
    EXPECT_EQ(reflect::find("InteractionHandler.InteractionState")->enumName(2), "IN_LINK");
    EXPECT_EQ(reflect::find("Actions.TypeOfActionBeingPerformed")->enumName(13), "COME_PRODUTOR");
    EXPECT_EQ(reflect::find("MemoryOfRelationships.TypeRelationship")->enumName(2), "TRADE");
    a.remove();
    // The getter reads the field afresh on each call, so once remove() has cleared the mind the
    // same pointer yields "none".
    EXPECT_EQ(f->getter(inst).toString(), "none");
}

}  // namespace
