#include "population/world/FactoryWorld.h"

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "population/world/CitizenFactory.h"
#include "population/world/CrowdLayout.h"
#include "population/world/Global.h"
#include "population/world/PopulationFile.h"

using namespace hp;

bool FactoryWorld::readPopulationFile = true;
std::optional<int> FactoryWorld::quantityOverride;
std::optional<float> FactoryWorld::layoutDensity;
std::optional<int> FactoryWorld::layoutCitizens;

void FactoryWorld::Awake() {
    Application::setRunInBackground(true);
    Global::gameState = Global::GameStateType::GAME_INITIALIZING;
    gameObject().AddComponent<Global>();
}

void FactoryWorld::Start() {
    CitizenFactory& factory = gameObject().AddComponent<CitizenFactory>();
    if (readPopulationFile && usePopulationFile && !Application::isEditor()) {
        // A file that cannot be read is reported by the loader; the world goes on with the scene's
        // settings instead of ending the start-up.
        XMLLoader loader;
        loader.LoadItems();
    }
    if (quantityOverride) CitizenFactory::quantity_Production = *quantityOverride;
    // Here and not earlier: the manager's start has just copied its own anchor list into the factory.
    if (layoutDensity)
        CrowdLayout::extendFor(layoutCitizens.value_or(CitizenFactory::quantity_Production), *layoutDensity);
    CitizenFactory::qtGajosBeginingPopulation = CitizenFactory::quantity_Production;
    factory.begin();
}

HP_REFLECT(FactoryWorld)
    .field("usePopulationFile", &FactoryWorld::usePopulationFile)
    .staticField("readPopulationFile", &FactoryWorld::readPopulationFile);
HP_REFLECT(MonitorFPS);
