/*
 * Fills the world with citizens, companions and workers by copying scene templates to free spots
 * on the navigation mesh. begin() starts the timed citizen sequence and then creates the workers
 * in one go, while createGajo() adds a successor with an inherited genome. Every path first
 * searches a spot through the crowd index, then opens a CreationNote, then instantiates, so that
 * the index can take in the new agent without a rebuild. New citizens get their id and their slot
 * in listaGajos in addCitizen(), and the lookups at the end search that list by id.
 */
#include "population/world/CitizenFactory.h"

#include <string>
#include <unordered_map>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMesh.h"
#include "platform/time/Random.h"
#include "population/agents/Gajo.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/MarkovTemplate.h"
#include "population/world/CrowdIndex.h"
#include "population/world/GajoFollower.h"
#include "population/world/GajoWorker.h"
#include "population/world/Global.h"

using namespace hp;

std::vector<Ref<GajoCitizen>> CitizenFactory::listaGajos;
std::vector<Ref<GajoWorker>> CitizenFactory::listaProdutores;
int CitizenFactory::qtGajosSinceBeginning = 0;
int CitizenFactory::qtGajosBeginingPopulation = 0;
int CitizenFactory::quantity_Production = 0;
float CitizenFactory::anchorRadius_Production = 0.0f;
float CitizenFactory::anchorHeight_Production = 0.0f;
std::vector<Ref<GameObject>> CitizenFactory::anchors_Production;
std::vector<Ref<GameObject>> CitizenFactory::keys_Production;
std::vector<Ref<GameObject>> CitizenFactory::listaTemplates_Adults_Production;
std::vector<Ref<GameObject>> CitizenFactory::listaTemplates_Children_Production;
std::vector<ClassWorkerProducao> CitizenFactory::listaDefinicaoWorkers;
int CitizenFactory::i = 0;

void CitizenFactory::Start() {
    MarkovTemplate markov;
    markov.init();
}

// Differs from Start() only in the first letter: this one launches the generation, whereas Start()
// only prepares the Markov template.
void CitizenFactory::start() {
    begin();
}

void CitizenFactory::begin() {
    StartSequence(GenerateAdultPopulation());
    GenerateWorkingPopulation();
}

Sequence CitizenFactory::GenerateAdultPopulation() {
    i = 0;
    while (i < quantity_Production) {
        // The wait comes before each creation, so the first citizen appears 0.05 s after the
        // start, and a quantity of 0 ends the sequence without any wait.
        co_await WaitSeconds(0.05f);
        criaGajo_Producao(i, anchorRadius_Production);
        Global::gameState = Global::GameStateType::GAME_READY_HAS_AT_LEAST_ONE_CHARACTER;
        ++i;
    }
}

namespace {

// A random entry of a template or anchor list (uniform integer in [0, count)).
Ref<GameObject> pick(const std::vector<Ref<GameObject>>& list) {
    // The list must not be empty, which the callers test first. The entry drawn may still be an
    // empty reference, so they test that as well.
    return list[static_cast<size_t>(Random::range(0, static_cast<int>(list.size())))];
}

// Creating an agent moves no other agent: the crowd's grid takes the new ones in without a rebuild.
struct CreationNote {
    // Holds the transform change count from just before the copying; the destructor passes it on
    // at every way out of the scope, early returns included. Declare it after the placement
    // search, which brings the agent grid up to date, and before the first Instantiate. Otherwise
    // the counts differ and noteCreated() ignores the note.
    uint64_t before = Transform::changeCount();
    ~CreationNote() { CrowdIndex::noteCreated(before); }
};

GajoCitizen& addCitizen(GameObject& go, const std::vector<int>* parent) {
    GajoCitizen& citizen = go.AddComponent<GajoCitizen>();
    // The counter moves on before init(), so an id is used once even though slots of listaGajos
    // may become empty later. The slot number and the id are therefore separate things, and
    // lookups have to compare ids.
    int id = CitizenFactory::qtGajosSinceBeginning++;
    citizen.init(id, parent);
    CitizenFactory::listaGajos.push_back(&citizen);
    return citizen;
}

}  // namespace

void CitizenFactory::criaGajo_Producao(int i, float radius) {
    if (anchors_Production.empty()) {
        log::Error("Please add at least one anchor to the scene, to define where characters should appear");
        return;
    }
    // An empty adult template list has no message of its own; without a model nobody can be created.
    if (listaTemplates_Adults_Production.empty()) {
        log::Error("CitizenFactory: no adult citizen template; citizen {} is not created", i);
        return;
    }
    Ref<GameObject> anchor = pick(anchors_Production);
    // An empty anchor slot places the citizen around the origin (the slot is reported by the manager).
    Vector3 anchorPos = anchor ? anchor->transform().position() : Vector3(0.0f);
    Vector3 position = v3GetValidCoordinate(anchorPos, radius);
    Ref<GameObject> adult = pick(listaTemplates_Adults_Production);
    if (!adult) {
        log::Error("CitizenFactory: adult citizen template slot is empty; citizen {} is not created", i);
        return;
    }
    CreationNote note;
    GameObject& copy = Instantiate(*adult, position, QuatIdentity);
    copy.setName(copy.name() + std::to_string(i));
    GajoCitizen& citizen = addCitizen(copy, nullptr);

    // A draw above 97.5 out of 100 selects the adult companion, and that branch returns, so a
    // citizen gets a companion or a child but not both.
    float r = Random::range(0.0f, 100.0f);
    if (r > 97.5f) {
        Ref<GameObject> companion = pick(listaTemplates_Adults_Production);
        if (!companion) {
            log::Error("Follower:Citizen template is null!");
            return;
        }
        // The companion is put one metre along x from the citizen with no placement search of its
        // own. The note opened above covers this copy too, since it closes when the function
        // returns.
        GameObject& f = Instantiate(*companion, position + Vector3(1, 0, 0), QuatIdentity);
        GajoFollower& follower = f.AddComponent<GajoFollower>();
        follower.init(Ref<Gajo>(&citizen), GajoFollower::WalkingMode::ADULT);
        f.SetActive(true);
        return;
    }
    if (listaTemplates_Children_Production.empty()) return;
    // The template is drawn before the chance is tested, so a random number is used, and an empty
    // slot is logged, even when no child would have followed.
    Ref<GameObject> child = pick(listaTemplates_Children_Production);
    if (!child) {
        log::Error("Children template is null!");
        return;
    }
    // With usable templates about 4.9 % of citizens get a child: 5 % of the 97.5 % that reach this
    // point.
    if (!(Random::range(0.0f, 100.0f) > 95.0f)) return;
    GameObject& c = Instantiate(*child, position + Vector3(1, 0, 0), QuatIdentity);
    GajoFollower& follower = c.AddComponent<GajoFollower>();
    follower.init(Ref<Gajo>(&citizen), GajoFollower::WalkingMode::CHILD);
}

void CitizenFactory::createGajo(std::vector<int> dna) {
    if (listaTemplates_Adults_Production.empty() || anchors_Production.empty()) {
        log::Error("CitizenFactory: no adult template or anchor; the successor is not created");
        return;
    }
    Ref<GameObject> adult = pick(listaTemplates_Adults_Production);
    Ref<GameObject> anchor = pick(anchors_Production);
    Vector3 anchorPos = anchor ? anchor->transform().position() : Vector3(0.0f);
    // Successors use a fixed 30 m radius instead of anchorRadius_Production.
    Vector3 position = v3GetValidCoordinate(anchorPos, 30.0f);
    if (!adult) {
        log::Error("CitizenFactory: adult citizen template slot is empty; the successor is not created");
        return;
    }
    CreationNote note;
    GameObject& copy = Instantiate(*adult, position, QuatIdentity);
    copy.setName(copy.name() + std::to_string(static_cast<int>(listaGajos.size()) - 1));
    // The successor takes the genome over; it lives in a local so the citizen's genome can own it.
    std::vector<int> parent = std::move(dna);
    addCitizen(copy, &parent);
}

// Each definition yields `count` copies of its model. The model is switched on for the copying and
// off again afterwards, so the original does not stay in the scene as an extra worker. A missing
// model skips the definition; a missing base object is logged once per copy wanted.
void CitizenFactory::GenerateWorkingPopulation() {
    for (const ClassWorkerProducao& def : listaDefinicaoWorkers) {
        if (!def.boneco) {
            log::Error(
                "Please add a character to the list of workers!! Alternatively, please delete the empty "
                "entry.");
            continue;
        }
        def.boneco->SetActive(true);
        for (int k = 0; k < def.count; ++k) {
            if (!def.posicaoInicial) {
                log::Error("Please add a base object to the worker definition!");
                continue;
            }
            // Placement always uses 5 m around the base; raioAtracao is only handed to the worker
            // and plays no part in the search.
            Vector3 position = v3GetValidCoordinate(def.posicaoInicial->position(), 5.0f);
            // Being inside the loop, the note closes after each worker, so the next search already
            // counts the one just placed.
            CreationNote note;
            GameObject& copy = Instantiate(*def.boneco, position, QuatIdentity);
            GajoWorker& worker = copy.AddComponent<GajoWorker>();
            listaProdutores.push_back(&worker);
            worker.type = def.tipo;
            worker.basePositionTr = def.posicaoInicial;
            worker.freedomBasePosition = def.raioAtracao;
            // An invalid clip leaves the worker's own default in place.
            if (def.animacaoInicial.isValid()) worker.animationProduction = def.animacaoInicial;
            // Other professions stay at their base. Two_States workers walk when a delivery place
            // is defined; without one the error is logged and the worker is still initialised with
            // its default walking setting.
            if (def.tipo != Profession::ProfessionType::Two_States) {
                worker.isWalkingAgent = false;
            } else if (def.posicaoDelivery) {
                worker.entregaPositionTr = def.posicaoDelivery;
                worker.animationTransaction = def.animacao2;
                worker.isWalkingAgent = true;
            } else {
                log::Error("There is no Delivery Object defined in a two state indivivual - Worker section");
            }
            worker.classe_animacao = 1;
            // Comes last so that init() finds the type, base, delivery place and animations
            // already set.
            worker.init();
        }
        if (def.boneco) def.boneco->SetActive(false);
    }
}

Vector3 CitizenFactory::v3GetValidCoordinate(Vector3 pos, float range) {
    float r = range < 5.0f ? 5.0f : range;
    // Nothing moves during the search: the agents near each try come from the crowd's grid.
    const CrowdIndex& index = CrowdIndex::forPlacement();
    for (int attempt = 0; attempt < 250; ++attempt) {
        // The ball is drawn around pos and the mesh point may lie up to 50 m from the try, so the
        // result can be outside the range: with r = 5 it may be as far as 55 m away.
        Vector3 candidate = pos + Random::insideUnitSphere() * r;
        NavMeshHit hit;
        if (!NavMesh::SamplePosition(candidate, hit, 50.0f, NavMesh::AllAreas)) continue;
        // One agent within 2 m is accepted and two are not. The last argument asks for debug lines
        // to the agents found near.
        if (index.countPopulationNear(hit.position, 2.0f, true) < 2) return hit.position;
    }
    // The fallback is the given point as it is, neither moved onto the mesh nor checked for
    // crowding.
    return pos;
}

int CitizenFactory::getIndexGajo(Ref<GajoCitizen> g1) {
    if (!g1) return -1;
    // Matches by id, not by object: if an earlier slot holds another citizen with the same id,
    // that slot is returned.
    return getIndexGajo(g1->id);
}

namespace {

// The citizens' ids by slot, read from listaGajos (see CitizenFactory::slotsWithId).
struct IdIndex {
    // The fields up to size record the state in which the slots were read; slotsWithId() compares
    // them to decide whether the map still holds.
    const Engine* engine = nullptr;
    uint64_t frame = 0;
    uint64_t registry = 0;
    size_t size = 0;
    bool built = false;
    std::unordered_map<int, std::vector<uint32_t>> slots;
};

IdIndex& idIndex() {
    static IdIndex index;
    return index;
}

}  // namespace

// Returns a reference into the cached map, or to a shared empty list when the id is unknown. A
// later call may rebuild the map, so use the result before asking again or creating citizens.
const std::vector<uint32_t>& CitizenFactory::slotsWithId(int id) {
    static const std::vector<uint32_t> none;
    IdIndex& ix = idIndex();
    Engine* e = Engine::tryCurrent();
    // Without an engine, or outside a frame, this is false and the map is rebuilt on each call.
    // The list size is compared besides the registry version because the list can change on its
    // own.
    bool current = ix.built && e && ix.engine == e && e->inFrame() && ix.frame == e->time().frameCount &&
                   ix.registry == Gajo::registryVersion() && ix.size == listaGajos.size();
    if (!current) {
        ix.slots.clear();
        // Slots are visited in rising order, so each id's list is ascending. Ids 7, empty, 9, 7
        // give 7 → {0, 3} and 9 → {2}.
        for (size_t k = 0; k < listaGajos.size(); ++k)
            if (const GajoCitizen* c = listaGajos[k].get())
                ix.slots[c->id].push_back(static_cast<uint32_t>(k));
        ix.engine = e;
        ix.frame = e ? e->time().frameCount : 0;
        ix.registry = Gajo::registryVersion();
        ix.size = listaGajos.size();
        ix.built = true;
    }
    auto it = ix.slots.find(id);
    return it == ix.slots.end() ? none : it->second;
}

// Reads the list directly instead of the cached map, so an id edited a moment ago is seen, at the
// cost of a walk over the slots.
int CitizenFactory::getIndexGajo(int index) {
    for (size_t k = 0; k < listaGajos.size(); ++k) {
        if (listaGajos[k] && listaGajos[k]->id == index) return static_cast<int>(k);
    }
    return -1;
}

void CitizenFactory::resetStatics() {
    listaGajos.clear();
    listaProdutores.clear();
    qtGajosSinceBeginning = 0;
    qtGajosBeginingPopulation = 0;
    quantity_Production = 0;
    anchorRadius_Production = 0.0f;
    anchorHeight_Production = 0.0f;
    anchors_Production.clear();
    keys_Production.clear();
    listaTemplates_Adults_Production.clear();
    listaTemplates_Children_Production.clear();
    listaDefinicaoWorkers.clear();
    i = 0;
    // The inherited singleton state goes back as well, so that a following world does not start
    // with the old instance or the quitting flag.
    _instance.reset();
    applicationIsQuitting = false;
}

// The lambda supplies the current anchorRadius_Production at each call, since the operation takes
// only the number. The cast picks the Ref overload of getIndexGajo.
HP_REFLECT(CitizenFactory)
    .staticField("listaGajos", &CitizenFactory::listaGajos)
    .staticField("listaProdutores", &CitizenFactory::listaProdutores)
    .staticField("qtGajosSinceBeginning", &CitizenFactory::qtGajosSinceBeginning)
    .staticField("qtGajosBeginingPopulation", &CitizenFactory::qtGajosBeginingPopulation)
    .staticField("quantity_Production", &CitizenFactory::quantity_Production)
    .staticField("anchorRadius_Production", &CitizenFactory::anchorRadius_Production)
    .staticField("anchorHeight_Production", &CitizenFactory::anchorHeight_Production)
    .staticField("anchors_Production", &CitizenFactory::anchors_Production)
    .staticField("keys_Production", &CitizenFactory::keys_Production)
    .staticField("listaTemplates_Adults_Production", &CitizenFactory::listaTemplates_Adults_Production)
    .staticField("listaTemplates_Children_Production", &CitizenFactory::listaTemplates_Children_Production)
    .staticField("listaDefinicaoWorkers", &CitizenFactory::listaDefinicaoWorkers)
    .staticField("i", &CitizenFactory::i)
    .op("start", &CitizenFactory::start)
    .staticOp(
        "criaGajo_Producao",
        +[](int i) { CitizenFactory::criaGajo_Producao(i, CitizenFactory::anchorRadius_Production); })
    .op("GenerateWorkingPopulation", &CitizenFactory::GenerateWorkingPopulation)
    .op("getIndexGajo", static_cast<int (CitizenFactory::*)(Ref<GajoCitizen>)>(&CitizenFactory::getIndexGajo))
    .staticOp("resetStatics", &CitizenFactory::resetStatics);
