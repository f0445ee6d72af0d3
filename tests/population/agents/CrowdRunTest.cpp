// A small crowd left to itself for a simulated minute: the mind's invariants hold throughout.

#include <gtest/gtest.h>

#include "population/agents/AgentFixture.h"

using namespace hp;
using namespace hp::test;

namespace {

// The citizens act on simulated time alone, with no scripted meeting; each decision chain is
// checked after every second, and step counts, meetings and the log at the end.
class CrowdRunTest : public AgentFixture {};

TEST_F(CrowdRunTest, WeightsStayInRangeAndEveryoneKeepsDeciding) {
    Random::InitState(11);
    std::vector<GajoCitizen*> crowd;
    for (int i = 0; i < 8; ++i) {
        std::vector<int> g(42);
        for (int& b : g) b = Random::value() > 0.5f ? 1 : 0;
        // Remainder and quotient lay the eight out as two rows of four, 1.2 apart: i = 5 stands at
        // x 1.2, z 1.2.
        crowd.push_back(&citizen(Vector3(1.2f * (i % 4), 0.0f, 1.2f * (i / 4)), g));
    }
    GameObject& go = GameObject::Create("Worker");
    go.transform().setPosition(Vector3(2.0f, 0.0f, 3.0f));
    GajoWorker& worker = go.AddComponent<GajoWorker>();
    worker._chemicals = {100.0f, 100.0f, 100.0f};
    CitizenFactory::listaProdutores.push_back(&worker);

    int interactions = 0;
    for (int second = 0; second < 60; ++second) {
        advance(1.0);
        for (GajoCitizen* c : crowd) {
            ASSERT_TRUE(c->behavior);
            for (const Estado& s : chain(*c).stateList)
                for (const Estado::Transicao& t : s.transicoes) {
                    // A fatal assertion, so the run stops at the first weight out of range.
                    ASSERT_GE(t.probabilidade, 0.0f);
                    ASSERT_LE(t.probabilidade, 1.0f);
                }
            ASSERT_GE(chain(*c).currentState, 0);
            ASSERT_LE(chain(*c).currentState, 12);
        }
    }
    for (GajoCitizen* c : crowd) {
        EXPECT_GT(mind(*c).time, 5) << "citizen " << c->id;
        // A link counts on both of its sides, so one meeting adds 2 to this sum.
        interactions += memoryOf(*c).numeroInteracoes;
    }
    EXPECT_GT(interactions, 0);
    EXPECT_FALSE(logged("Erro exception")) << logText();
    EXPECT_FALSE(logged("exception")) << logText();
}

}  // namespace
