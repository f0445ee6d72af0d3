#pragma once
// A small headless population world: the repository's resources (citizen and worker models, the
// locomotion and worker controllers), a flat floor baked into a navigation mesh, anchors and worker
// markers made in code, a fresh registry and the shared Markov template. Tests create agents through
// the factory and step the fixed clock.

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Resources.h"
#include "population/agents/Dispatcher.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/MarkovTemplate.h"
#include "population/world/CitizenFactory.h"
#include "population/world/FactoryWorld.h"
#include "population/world/Global.h"
#include "population/world/PopulationFile.h"
#include "support/EngineFixture.h"

namespace hp::test {

class WorldFixture : public EngineFixture {
protected:
    std::string rootFolder() override { return HP_SOURCE_ROOT; }

    void SetUp() override {
        EngineFixture::SetUp();
        CitizenFactory::resetStatics();
        Global::resetToDefaults();
        Dispatcher::requestStopInteraction.clear();
        MarkovTemplate::stateList.clear();
        MarkovTemplate().init();
        FactoryWorld::readPopulationFile = false;
    }
    void TearDown() override {
        CitizenFactory::resetStatics();
        MarkovTemplate::stateList.clear();
        FactoryWorld::readPopulationFile = true;
        XMLLoader::filePathOverride.clear();
        EngineFixture::TearDown();
    }

    /// A square floor `size` metres wide with its top at y = 0, centred on the origin, baked now.
    GameObject& floor(float size) {
        GameObject& f = GameObject::Create("Floor");
        f.transform().setPosition({0.0f, -0.5f, 0.0f});
        f.AddComponent<BoxCollider>().size = {size, 1.0f, size};
        NavMesh::BuildNavMesh();
        return f;
    }
    GameObject& marker(const std::string& name, const Vector3& p) {
        GameObject& m = GameObject::Create(name);
        m.transform().setPosition(p);
        return m;
    }
    static GameObject* model(const std::string& name) {
        return Resources::LoadTemplate("Hivewalk/Characters/" + name);
    }
    /// Anchors at the given points and the three adult models (children only when asked).
    void population(const std::vector<Vector3>& anchors, bool children = false) {
        for (size_t k = 0; k < anchors.size(); ++k)
            CitizenFactory::anchors_Production.push_back(&marker("Anchor" + std::to_string(k), anchors[k]));
        for (const char* n : {"Adulto1", "Adulto2", "Adulto3"})
            CitizenFactory::listaTemplates_Adults_Production.push_back(model(n));
        if (children)
            for (const char* n : {"Crianca1", "Crianca2"})
                CitizenFactory::listaTemplates_Children_Production.push_back(model(n));
    }
    GajoCitizen& citizen(size_t k) { return *CitizenFactory::listaGajos.at(k); }
};

}  // namespace hp::test
