// The citizen template, its normalisation and state removal; a citizen's chain: sensor tables, choice
// with its tie rule, learning.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/core/Reflect.h"
#include "population/agents/AgentFixture.h"

using namespace hp;
using namespace hp::test;
using S = MarkovTemplate::Sensor;

namespace {

// Pins down the state table that citizens start from and the chain each citizen runs on its own
// copy of it. The template tests work on the static MarkovTemplate::stateList: they check its
// shape and weights, then initialise it again or delete states, so they count on finding 13 fresh
// states at their start. The chain tests take a citizen and its chain from the fixture, set
// previousState and currentState by hand, and call processMarkovChoice to move or updatesChain to
// learn. A choice that rests on n_interact needs accessesSituation first, because that sensor
// follows from the current state.
class MarkovTemplateTest : public AgentFixture {};

TEST_F(MarkovTemplateTest, CitizenTemplateHasThirteenStatesAndSeventyFourTransitions) {
    auto& states = MarkovTemplate::stateList;
    ASSERT_EQ(states.size(), 13u);
    const char* titles[] = {"S0-Repouso",    "S1-MoveMate",  "S2-MovePrey",  "S3-Wander",      "S4-Quer Mate",
                            "S5-InteractM",  "S6-InteractM", "S7-Mate",      "S8-Quer Atacar", "S9-InteractA",
                            "S10-InteractA", "S11-Ataca",    "S12-Emergency"};
    // Outgoing transitions per state, in id order; they add up to the 74 checked below, so a
    // transition added to the template changes both numbers.
    const size_t counts[] = {14, 7, 7, 15, 11, 3, 3, 1, 5, 3, 3, 1, 1};
    size_t total = 0;
    for (size_t i = 0; i < states.size(); ++i) {
        // The id has to equal the position, because transitions name their destination by id while
        // these tests index the list by position.
        EXPECT_EQ(states[i].id, static_cast<int>(i));
        EXPECT_EQ(states[i].titulo, titles[i]);
        EXPECT_EQ(states[i].tipo, MarkovTemplate::Tipo::procedural);
        EXPECT_EQ(states[i].transicoes.size(), counts[i]) << "state " << i;
        total += states[i].transicoes.size();
    }
    EXPECT_EQ(total, 74u);
    // State 3 goes to 12 first and last; 1, 2, 7 and 11 never do.
    EXPECT_EQ(states[3].transicoes.front().destino, 12);
    EXPECT_EQ(states[3].transicoes.back().destino, 12);
    for (int s : {1, 2, 7, 11})
        for (auto& t : states[s].transicoes) EXPECT_NE(t.destino, 12);
    // The text puts a comma after each sensor, the last one included, in the order the condition
    // stores them.
    EXPECT_EQ(states[4].transicoes[6].getCondicaoAsString(), "ht,hu,perto,desconhecido,");
    EXPECT_EQ(states[0].transicoes[13].getCondicaoAsString(), "emergency,");
}

// A weight is 1 divided by the number of different destinations, not by the number of transitions.
// State 4 has 11 transitions but reaches only 1, 2, 5, 6, 8 and 12, so each weighs 1/6 and the
// weights of a state may add up to more than 1.
TEST_F(MarkovTemplateTest, NormalisedWeightsCountDistinctDestinations) {
    const float weights[] = {1 / 6.f, 0.25f, 0.25f,   1 / 6.f, 1 / 6.f, 1 / 3.f, 1 / 3.f,
                             1.f,     0.2f,  1 / 3.f, 1 / 3.f, 1.f,     1.f};
    for (size_t s = 0; s < 13; ++s)
        for (auto& t : MarkovTemplate::stateList[s].transicoes)
            EXPECT_FLOAT_EQ(t.probabilidade, weights[s]) << "state " << s;
}

// init does not clear the static list. The 13 new states get ids 13 to 25, but the transitions are
// added by origin id and land on the first 13 states again, which leaves state 13 empty and gives
// state 0 twice its 14.
TEST_F(MarkovTemplateTest, SecondInitAppendsStatesAndDuplicatesTransitions) {
    MarkovTemplate().init();
    auto& states = MarkovTemplate::stateList;
    ASSERT_EQ(states.size(), 26u);
    EXPECT_EQ(states[25].id, 25);
    EXPECT_TRUE(states[13].transicoes.empty());
    EXPECT_EQ(states[0].transicoes.size(), 28u);
    // Doubling the transitions adds no new destination, so state 0 still divides by 6.
    EXPECT_FLOAT_EQ(states[0].transicoes[27].probabilidade, 1 / 6.f);
}

// Deleting a state removes its own transitions and the ones that lead to it, then lowers each
// higher id by one, both in the states and in the destinations, so that id and position stay
// equal.
TEST_F(MarkovTemplateTest, DeleteStateRenumbersStatesAndDestinations) {
    MarkovTemplate::deleteState(5);
    auto& states = MarkovTemplate::stateList;
    ASSERT_EQ(states.size(), 12u);
    for (size_t i = 0; i < states.size(); ++i) EXPECT_EQ(states[i].id, static_cast<int>(i));
    EXPECT_EQ(states[5].titulo, "S6-InteractM");
    EXPECT_EQ(states[11].titulo, "S12-Emergency");
    // State 4 loses its four transitions into 5; its 6 and 8 and 12 become 5, 7, 11.
    ASSERT_EQ(states[4].transicoes.size(), 7u);
    // A multiset, because several transitions may share a destination and their number matters
    // here, while their order does not.
    std::multiset<int> d4;
    for (auto& t : states[4].transicoes) d4.insert(t.destino);
    EXPECT_EQ(d4, (std::multiset<int>{1, 2, 5, 5, 7, 7, 11}));
    // The emergency state's only transition leads back to itself, so its destination must move
    // from 12 to 11 together with its id.
    EXPECT_EQ(states[11].transicoes[0].destino, 11);
    // Unknown ids renumber what is above them and remove nothing.
    MarkovTemplate::deleteState(40);
    EXPECT_EQ(states.size(), 12u);
    EXPECT_EQ(MarkovTemplate::getState(99), nullptr);
    MarkovTemplate::addTransition(99, 0, nullptr, 1.0f);  // no such origin: nothing added
    size_t total = 0;
    for (auto& s : states) total += s.transicoes.size();
    EXPECT_EQ(total, 74u - 4u - 3u);  // the four ways into 5 and state 5's own three
}

TEST_F(MarkovTemplateTest, ProfessionsTemplateAndScriptReads) {
    TemplateMarkovProfessions().init();
    auto& p = TemplateMarkovProfessions::stateList;
    ASSERT_EQ(p.size(), 4u);
    ASSERT_EQ(p[0].transicoes.size(), 3u);
    // The same rule as for citizens: three different destinations give 1/3, two give 1/2.
    EXPECT_FLOAT_EQ(p[0].transicoes[0].probabilidade, 1 / 3.f);
    EXPECT_FLOAT_EQ(p[1].transicoes[0].probabilidade, 0.5f);
    EXPECT_TRUE(logged("---------------Vai carregar Markov (MarkovTemplate) ---------------------"));
    EXPECT_TRUE(logged("---------------Carregou markov  (MarkovTemplate) ------------------------"));
    // A transition without a condition reads as empty text instead of failing on the null pointer.
    Estado::Transicao empty;
    EXPECT_EQ(empty.getCondicaoAsString(), "");

    // Scripts read the template by its registered names.
    const TypeInfo* t = reflect::find("MarkovTemplate");
    ASSERT_NE(t, nullptr);
    const FieldInfo* f = t->findStaticField("stateList");
    ASSERT_NE(f, nullptr);
    // The field is static, so its address is taken without an object.
    auto* list = static_cast<std::vector<Estado>*>(f->address(nullptr));
    EXPECT_EQ(list->at(0).titulo, "S0-Repouso");
    EXPECT_NE(reflect::find("Estado.Transicao"), nullptr);
    // The name is looked up by numeric value, so inserting a sensor before n_interact in the enum
    // breaks this check.
    EXPECT_EQ(reflect::find("MarkovTemplate.Sensor")->enumName(7), "n_interact");
}

class MarkovChainTest : public AgentFixture {};

// Both functions are static and depend on their six flags alone, so no fixture is needed.
TEST(MarkovTables, LongeAndPerto) {
    // producers, mate, prey, worker, then (hungry, heat) combinations → longe / perto.
    struct Row {
        bool p, m, y, w;
        bool longe[4];  // (¬hu,¬ht) (¬hu,ht) (hu,¬ht) (hu,ht)
        bool perto[4];
    };
    const Row rows[] = {
        {false, false, false, false, {1, 1, 1, 1}, {0, 0, 0, 0}},
        {false, false, true, true, {1, 1, 0, 0}, {1, 0, 1, 0}},
        {false, true, false, false, {1, 0, 1, 0}, {1, 1, 0, 0}},
        {false, true, true, false, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {true, false, false, false, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {true, false, false, true, {1, 1, 0, 0}, {1, 0, 1, 1}},
        {true, false, true, false, {1, 1, 0, 0}, {1, 0, 1, 1}},
        {true, false, true, true, {1, 1, 0, 0}, {1, 0, 1, 0}},
        {true, true, false, false, {1, 0, 1, 0}, {1, 1, 0, 0}},
        {true, true, false, true, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {true, true, true, false, {1, 1, 0, 0}, {1, 1, 1, 1}},
        {true, true, true, true, {0, 0, 0, 0}, {1, 1, 1, 1}},
    };
    for (const Row& r : rows)
        for (int k = 0; k < 4; ++k) {
            // The column index packs the two drives: hungry is the high bit, heat the low one.
            // Column 2 is hungry without heat, where the row with prey and worker set expects
            // longe false and perto true.
            bool hu = k >= 2, ht = k % 2 == 1;
            EXPECT_EQ(MarkovGajo::longe(r.p, r.m, r.y, r.w, hu, ht), r.longe[k])
                << r.p << r.m << r.y << r.w << " hu=" << hu << " ht=" << ht;
            EXPECT_EQ(MarkovGajo::perto(r.p, r.m, r.y, r.w, hu, ht), r.perto[k])
                << r.p << r.m << r.y << r.w << " hu=" << hu << " ht=" << ht;
        }
}

// Each citizen learns on its own weights, so the copy must hold them by value; the conditions are
// const and can be shared by pointer with the template.
TEST_F(MarkovChainTest, CopyOwnsWeightsAndSharesConditions) {
    GajoCitizen& g = citizen(Vector3(0.0f));
    MarkovGajo& c = chain(g);
    ASSERT_EQ(c.stateList.size(), 13u);
    EXPECT_EQ(c.stateList[4].transicoes[2].condicao.get(),
              MarkovTemplate::stateList[4].transicoes[2].condicao.get());
    c.stateList[0].transicoes[0].probabilidade = 0.9f;
    EXPECT_FLOAT_EQ(MarkovTemplate::stateList[0].transicoes[0].probabilidade, 1 / 6.f);
    EXPECT_EQ(c.currentState, 0);
}

TEST_F(MarkovChainTest, AfterMatingOrAttackTheChainWanders) {
    GajoCitizen& g = citizen(Vector3(0.0f));
    MarkovGajo& c = chain(g);
    BehaviorAI& b = mind(g);
    for (int from : {7, 11}) {
        c.currentState = from;
        // Must follow the assignment to currentState, since the sensor is worked out from it.
        b.accessesSituation();  // not in 5, 6, 9 or 10: n_interact holds
        EXPECT_TRUE(b.bNInteract);
        EXPECT_EQ(c.processMarkovChoice(), 3);
        EXPECT_EQ(c.previousState, from);
    }
    // From 12 nothing holds (no emergency): back to 0, previousState unchanged.
    c.currentState = 12;
    c.previousState = 4;
    // With no transition open the chain falls back to state 0 and leaves previousState alone, so a
    // later updatesChain would still refer to the last real move.
    EXPECT_EQ(c.processMarkovChoice(), 0);
    EXPECT_EQ(c.currentState, 0);
    EXPECT_EQ(c.previousState, 4);
    // An id that names no state is returned unchanged.
    c.currentState = 40;
    EXPECT_EQ(c.processMarkovChoice(), 40);
}

// Candidates are compared in list order, and one that equals the best so far replaces it about
// half the time. With three equal weights the last wins 1/2, the second 1/2 * 1/2 = 1/4, and the
// first must survive both draws, also 1/4.
TEST_F(MarkovChainTest, EqualWeightsFavourLaterCandidates) {
    GajoCitizen& g = citizen(Vector3(0.0f));
    MarkovGajo& c = chain(g);
    Estado s;
    s.id = 0;
    s.addTransition(1, nullptr, 0.5f);
    s.addTransition(2, nullptr, 0.5f);
    s.addTransition(3, nullptr, 0.5f);
    s.addTransition(4, std::make_shared<const std::vector<S>>(std::vector<S>{S::emergency}), 0.9f);
    c.stateList = {s};
    // A fixed seed keeps the observed shares the same from run to run.
    Random::InitState(3);
    std::map<int, int> seen;
    const int runs = 4000;
    for (int i = 0; i < runs; ++i) {
        // The choice moves currentState to an id that this one-state list does not hold, and such
        // an id is returned unchanged; without the reset, later runs would only repeat the first
        // result.
        c.currentState = 0;
        seen[c.processMarkovChoice()]++;
    }
    // The heaviest transition is never taken because its emergency condition does not hold:
    // conditions filter before weights count.
    EXPECT_EQ(seen[4], 0);
    EXPECT_NEAR(seen[1] / double(runs), 0.25, 0.03);
    EXPECT_NEAR(seen[2] / double(runs), 0.25, 0.03);
    EXPECT_NEAR(seen[3] / double(runs), 0.5, 0.03);
    // A higher weight later wins outright; a weight-0 candidate can win by the tie rule alone.
    c.stateList[0].transicoes = {};
    c.stateList[0].addTransition(5, nullptr, 0.0f);
    c.currentState = 0;
    int zeroWins = 0;
    for (int i = 0; i < 200; ++i) {
        c.currentState = 0;
        zeroWins += c.processMarkovChoice() == 5;
    }
    // About 100 wins are expected, since weight 0 ties with the starting best and is decided by an
    // even draw.
    EXPECT_GT(zeroWins, 50);
    EXPECT_LT(zeroWins, 150);
    EXPECT_EQ(c.stateList[0].transicoes[0].numTimesPerfomed, zeroWins);
}

// The way taken is the pair previousState to currentState, which is why both are set by hand. The
// reward is added to one transition, and an equal total is split over the ways into the same state
// from elsewhere.
TEST_F(MarkovChainTest, LearningRewardsTheWayTakenAndPenalisesOtherWaysIn) {
    GajoCitizen& g = citizen(Vector3(0.0f));
    MarkovGajo& c = chain(g);
    c.previousState = 0;
    c.currentState = 3;
    c.updatesChain(0.3f);
    // First transition of state 0 into 3 (position 4) gains; the other state-0 ways into 3 are skipped.
    EXPECT_FLOAT_EQ(c.stateList[0].transicoes[4].probabilidade, 1 / 6.f + 0.3f);
    EXPECT_FLOAT_EQ(c.stateList[0].transicoes[5].probabilidade, 1 / 6.f);
    // Every way into 3 from other states loses 0.3 / N: N = 5 (state 3) + one each from 5, 6, 7, 9, 10, 11
    // = 11.
    int n = 0;
    for (auto& s : c.stateList)
        if (s.id != 0)
            for (auto& t : s.transicoes) n += t.destino == 3;
    EXPECT_EQ(n, 11);
    // 0.3 / 11 is about 0.027, so this weight falls from 0.333 to about 0.306.
    EXPECT_FLOAT_EQ(c.stateList[5].transicoes[0].probabilidade, 1 / 3.f - 0.3f / 11);
    EXPECT_FLOAT_EQ(c.stateList[7].transicoes[0].probabilidade, 1.f - 0.3f / 11);
    // Gains cap at 1 and losses floor at 0.
    c.updatesChain(5.0f);
    // 1/6 + 0.3 + 5 is cut to 1. The loss is 5 / 11, about 0.455, more than the 0.306 left in
    // state 5, so that weight stops at 0.
    EXPECT_FLOAT_EQ(c.stateList[0].transicoes[4].probabilidade, 1.0f);
    EXPECT_FLOAT_EQ(c.stateList[5].transicoes[0].probabilidade, 0.0f);
    // A reward of 0 changes nothing.
    auto before = c.stateList[3].transicoes[9].probabilidade;
    c.updatesChain(0.0f);
    EXPECT_FLOAT_EQ(c.stateList[3].transicoes[9].probabilidade, before);
}

TEST_F(MarkovChainTest, ListingAndRelease) {
    GajoCitizen& g = citizen(Vector3(0.0f));
    MarkovGajo& c = chain(g);
    c.showInternalMarkov();
    EXPECT_TRUE(logged("---------------Inicio---------------------------------------"));
    // A line holds the state, the destination and the sensor names run together without the commas
    // of getCondicaoAsString.
    EXPECT_TRUE(logged("Markov Gajo 0 12 emergency"));
    EXPECT_TRUE(logged("Markov Gajo 4 6 htpertodesconhecido"));
    EXPECT_TRUE(logged("---------------Carregou---------------------------------------"));
    auto cond = MarkovTemplate::stateList[0].transicoes[0].condicao;
    // Releasing the chain drops its states and its parent, but the condition it shared with the
    // template must stay intact with its three sensors.
    c.die();
    EXPECT_TRUE(c.stateList.empty());
    EXPECT_EQ(c.parent, nullptr);
    ASSERT_TRUE(cond);
    EXPECT_EQ(cond->size(), 3u);
}

}  // namespace
