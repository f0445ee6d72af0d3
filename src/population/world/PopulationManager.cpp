/*
 * Feeds the scene's population settings into CitizenFactory's static production tables and gets
 * the marker objects ready. Awake prepares the world and the markers, then copies the settings;
 * Start hides the markers and copies again; OnValidate just copies. The copy takes the radius from
 * this component but the height from the static global_heightAnchors, so Awake has to refresh the
 * globals before it copies. The reflection tables at the end give the settings, the worker records
 * and the copy operation their registered names.
 */
#include "population/world/PopulationManager.h"

#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Visual.h"
#include "population/world/CitizenFactory.h"
#include "population/world/FactoryWorld.h"

using namespace hp;

int PopulationManager::global_influenceRadius = 0;
int PopulationManager::global_heightAnchors = 0;

namespace {

// Moves a marker onto the active terrain when its height differs from the terrain's.
void snapToTerrain(Terrain* terrain, const Ref<GameObject>& marker) {
    // A missing terrain or an empty slot is skipped without a message, which lets Awake pass its
    // lists through unfiltered. Empty slots are reported later, in Start.
    if (!terrain || !marker) return;
    Vector3 p = marker->transform().position();
    float h = terrain->SampleHeight(p);
    // The position is written back only on an exact difference, so markers already on the ground
    // are not touched. A marker at (3, 0, 5) over ground of height 2.5 goes to (3, 2.5, 5).
    if (h != p.y) marker->transform().setPosition(Vector3(p.x, h, p.z));
}

// The marker is dereferenced without a test, so the caller must rule out empty slots first, as
// both loops in Start do. Switching off the renderer leaves the object and its transform in place,
// and the anchors must stay because walkers still read their positions.
void hideMarker(const Ref<GameObject>& marker) {
    if (Renderer* r = marker->GetComponent<Renderer>()) r->setEnabled(false);
}

}  // namespace

void PopulationManager::Awake() {
    gameObject().setName("Hive Walk");
    // An object that already carries a FactoryWorld, for instance one placed in the scene, keeps
    // it and gets no second one.
    if (!GetComponent<FactoryWorld>()) gameObject().AddComponent<FactoryWorld>();
    // A missing navigation mesh is only logged; the rest of the set-up still runs.
    if (NavMesh::GetSettingsCount() == 0) {
        log::Info(
            "Looks like you forgot to create a navmesh before running, so that characters can have a "
            "walkable "
            "area. Check the window>Navigation, please :-)!");
    }
    // Without an active terrain the markers keep their heights.
    Terrain* terrain = Terrain::activeTerrain();
    for (auto& a : anchors) snapToTerrain(terrain, a);
    for (auto& k : KeyPointsWorkers) snapToTerrain(terrain, k);
    // Both globals must be set before the copy below, which reads global_heightAnchors and not the
    // member. With heightAnchors at 3, copying first would hand the factory the initial 0.
    global_influenceRadius = influenceRadius;
    global_heightAnchors = heightAnchors;
    copyDataFromInspectorToCitizenFactory();
}

void PopulationManager::Start() {
    // The running program always plays, so the markers are hidden whatever visualizeAnchors says.
    for (auto& a : anchors) {
        // An empty slot is logged and the loop goes on, so one gap does not leave the later
        // markers visible.
        if (a)
            hideMarker(a);
        else
            log::Error(
                "Size is greater than number of Anchors- Press the Add Key button instead. Alternatively, "
                "readjust "
                "the size number?");
    }
    for (auto& k : KeyPointsWorkers) {
        if (k)
            hideMarker(k);
        else
            log::Error(
                "Size is greater than number of Key workers - Press the Add Key button instead. "
                "Alternatively, "
                "readjust the size number?");
    }
    // The tables are rebuilt from the members as they are now, so a setting changed between Awake
    // and Start still reaches the factory.
    copyDataFromInspectorToCitizenFactory();
}

void PopulationManager::OnValidate() {
    copyDataFromInspectorToCitizenFactory();
}

// Each list is replaced, never extended, so the copy can run any number of times: nine anchors are
// still nine entries after Awake and Start have both copied them.
void PopulationManager::copyDataFromInspectorToCitizenFactory() {
    CitizenFactory::quantity_Production = quantity;
    CitizenFactory::anchorRadius_Production = static_cast<float>(influenceRadius);
    CitizenFactory::anchorHeight_Production = static_cast<float>(global_heightAnchors);
    CitizenFactory::anchors_Production.clear();
    // Empty slots are passed on too, which keeps the indices equal in both lists. Whoever reads
    // anchors_Production has to test each entry, as WalkerAI::initializeGoalPoints does.
    for (auto& a : anchors) CitizenFactory::anchors_Production.push_back(a);
    // Scene arrays are always present (possibly empty), so both template lists are always replaced.
    CitizenFactory::listaTemplates_Adults_Production.assign(templatesCitizens.begin(),
                                                            templatesCitizens.end());
    CitizenFactory::listaTemplates_Children_Production.assign(templatesChildren.begin(),
                                                              templatesChildren.end());
    CitizenFactory::listaDefinicaoWorkers.clear();
    // Each definition gives one record whatever its count: a worker with count 3 is a single entry
    // carrying the number 3.
    for (const Worker& w : workersDB.list) {
        // The scratch member is reset for each worker, so a field that gets no assignment below
        // would hold its default and not the previous worker's value.
        dummy = ClassWorkerProducao{};
        dummy.tipo = w.type;
        dummy.count = w.count;
        dummy.boneco = w.actor;
        dummy.posicaoInicial = w.baseAnchor;
        dummy.animacaoInicial = w.animationProduction;
        dummy.posicaoDelivery = w.deliveryLocation;
        dummy.raioAtracao = w.radiusAttraction;
        dummy.freedom = w.freedomDelivery;
        dummy.animacao2 = w.animationTransaction;
        CitizenFactory::listaDefinicaoWorkers.push_back(dummy);
    }
}

void PopulationManager::createLayerGajos() {}

// The registered names are strings written apart from the C++ identifiers, so renaming an
// enumerator does not change the name it is registered under.
HP_ENUM_NAMED(Profession::ProfessionType, "Profession.ProfessionType")
    .value("One_State", Profession::ProfessionType::One_State)
    .value("Two_States", Profession::ProfessionType::Two_States);

HP_REFLECT(Profession);

HP_REFLECT(Worker)
    .field("type", &Worker::type)
    .field("count", &Worker::count)
    .field("actor", &Worker::actor)
    .field("baseAnchor", &Worker::baseAnchor)
    .field("radiusAttraction", &Worker::radiusAttraction)
    .field("animationProduction", &Worker::animationProduction)
    .field("deliveryLocation", &Worker::deliveryLocation)
    .field("freedomDelivery", &Worker::freedomDelivery)
    .field("animationTransaction", &Worker::animationTransaction);

HP_REFLECT(workersDatabase).field("list", &workersDatabase::list);

// The same nine values as in Worker under other names; the loop in
// copyDataFromInspectorToCitizenFactory sets the pairs, such as actor to boneco and
// radiusAttraction to raioAtracao. A new worker setting needs a line in both tables and in that
// loop.
HP_REFLECT(ClassWorkerProducao)
    .field("tipo", &ClassWorkerProducao::tipo)
    .field("count", &ClassWorkerProducao::count)
    .field("boneco", &ClassWorkerProducao::boneco)
    .field("posicaoInicial", &ClassWorkerProducao::posicaoInicial)
    .field("animacaoInicial", &ClassWorkerProducao::animacaoInicial)
    .field("posicaoDelivery", &ClassWorkerProducao::posicaoDelivery)
    .field("raioAtracao", &ClassWorkerProducao::raioAtracao)
    .field("freedom", &ClassWorkerProducao::freedom)
    .field("animacao2", &ClassWorkerProducao::animacao2);

// The two globals are static fields because they belong to the class: all managers share them, and
// the last one to run Awake sets their values.
HP_REFLECT(PopulationManager)
    .field("visualizeAnchors", &PopulationManager::visualizeAnchors)
    .field("quantity", &PopulationManager::quantity)
    .field("templatesCitizens", &PopulationManager::templatesCitizens)
    .field("templatesChildren", &PopulationManager::templatesChildren)
    .field("addAnchor", &PopulationManager::addAnchor)
    .field("clearAll", &PopulationManager::clearAll)
    .field("anchors", &PopulationManager::anchors)
    .field("influenceRadius", &PopulationManager::influenceRadius)
    .staticField("global_influenceRadius", &PopulationManager::global_influenceRadius)
    .field("heightAnchors", &PopulationManager::heightAnchors)
    .staticField("global_heightAnchors", &PopulationManager::global_heightAnchors)
    .field("isAddingWorker", &PopulationManager::isAddingWorker)
    .field("workersDB", &PopulationManager::workersDB)
    .field("addKeys", &PopulationManager::addKeys)
    .field("clearKeys", &PopulationManager::clearKeys)
    .field("KeyPointsWorkers", &PopulationManager::KeyPointsWorkers)
    .field("workersOnStage", &PopulationManager::workersOnStage)
    .field("isAddingOrigin", &PopulationManager::isAddingOrigin)
    .field("seed", &PopulationManager::seed)
    .field("_cameraOrthoBeforeEditMode", &PopulationManager::_cameraOrthoBeforeEditMode)
    .field("_cameraRotBeforeEditMode", &PopulationManager::_cameraRotBeforeEditMode)
    .field("_cameraPositionBeforeEditMode", &PopulationManager::_cameraPositionBeforeEditMode)
    .field("dummy", &PopulationManager::dummy)
    .op("copyDataFromInspectorToCitizenFactory", &PopulationManager::copyDataFromInspectorToCitizenFactory);
