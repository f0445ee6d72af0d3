#pragma once
// A headless world for the citizens' minds: a fresh population registry, the citizen template, one
// anchor at the origin, and citizens made in code at given positions with given genome bits. The
// engine reads its controllers from tests/data/population/agents (the locomotion controller with the
// parameters the mind uses). Nothing here advances time: tests call the mind's steps directly or
// advance the fixed clock themselves.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Physics.h"
#include "platform/time/Random.h"
#include "population/agents/BehaviorAI.h"
#include "population/agents/DNA.h"
#include "population/agents/Dispatcher.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/InteractionHandler.h"
#include "population/agents/MarkovGajo.h"
#include "population/agents/MarkovTemplate.h"
#include "population/agents/Metabolism.h"
#include "population/agents/Psychology.h"
#include "population/world/CitizenFactory.h"
#include "population/world/GajoWorker.h"
#include "population/world/Global.h"
#include "population/world/WalkerAI.h"
#include "support/EngineFixture.h"

namespace hp::test {

/// A 42-bit genome of zeros with the given bits set to 1.
inline std::vector<int> genomeWith(std::initializer_list<int> ones) {
    std::vector<int> g(42, 0);
    for (int i : ones) g[static_cast<size_t>(i)] = 1;
    return g;
}

class AgentFixture : public EngineFixture {
protected:
    std::string rootFolder() override { return std::string(HP_TEST_DATA) + "/population/agents"; }

    void SetUp() override {
        EngineFixture::SetUp();
        CitizenFactory::resetStatics();
        Global::resetToDefaults();
        Dispatcher::requestStopInteraction.clear();
        MarkovTemplate::stateList.clear();
        MarkovTemplate().init();
        // A flat 40 m floor with its navigation mesh: agents stand on it and links hold.
        GameObject& floor = GameObject::Create("Floor");
        floor.transform().setPosition(Vector3(0.0f, -0.5f, 0.0f));
        floor.AddComponent<BoxCollider>().size = Vector3(40.0f, 1.0f, 40.0f);
        ASSERT_TRUE(NavMesh::BuildNavMesh());
        GameObject& anchor = GameObject::Create("Anchor");
        CitizenFactory::anchors_Production.push_back(&anchor);
    }

    void TearDown() override {
        CitizenFactory::resetStatics();
        MarkovTemplate::stateList.clear();
        EngineFixture::TearDown();
    }

    /// A live citizen at `position`, registered in the factory list. With a genome, the genome, the
    /// metabolism and the personality are set from it (energy and connectedness drawn as at birth).
    GajoCitizen& citizen(const Vector3& position, const std::vector<int>& genome = {}) {
        GameObject& go = GameObject::Create("Gajo" + std::to_string(CitizenFactory::listaGajos.size()));
        go.transform().setPosition(position);
        GajoCitizen& g = go.AddComponent<GajoCitizen>();
        g.init(CitizenFactory::qtGajosSinceBeginning++, nullptr);
        CitizenFactory::listaGajos.push_back(&g);
        if (!genome.empty()) {
            g.blueprint->dna = genome;
            g.metabolism->initialize(genome);
            g.behavior->psy->personality = g.blueprint->getPersonality();
        }
        return g;
    }

    static BehaviorAI& mind(GajoCitizen& g) { return *g.behavior; }
    static MarkovGajo& chain(GajoCitizen& g) { return *g.behavior->myMarkov; }
    static InteractionHandler& link(GajoCitizen& g) { return *g.handler(); }
    static MemoryOfRelationships& memoryOf(GajoCitizen& g) { return *g.memory(); }
};

}  // namespace hp::test
