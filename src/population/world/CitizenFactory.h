#pragma once
// CitizenFactory: creates the population and keeps its registry.
//
// All data is static and lives for the whole run (it is not cleared when a scene unloads): the list of
// every citizen ever created (a removed citizen leaves an empty slot; the list never shrinks), the list
// of workers, the id counter, and the production tables that PopulationManager copies from the scene
// (and XMLLoader from the population file). The component itself only runs the generation: when it
// starts it builds the shared Markov template; begin() creates every worker at once and starts the
// sequence that creates the initial citizens one every 0.05 s of scaled time.

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/time/Sequence.h"
#include "population/world/Singleton.h"
#include "population/world/WorkerDefinitions.h"

namespace hp {
class GameObject;
}
class GajoCitizen;
class GajoWorker;

class CitizenFactory : public Singleton<CitizenFactory> {
public:
    static constexpr const char* singletonName = "CitizenFactory";

    // ---- registry ----
    static std::vector<hp::Ref<GajoCitizen>> listaGajos;      ///< every citizen, creation order; holes
    static std::vector<hp::Ref<GajoWorker>> listaProdutores;  ///< every worker created
    static int qtGajosSinceBeginning;                         ///< next citizen id (ids only grow)
    static int qtGajosBeginingPopulation;                     ///< planned initial population

    // ---- production tables ----
    static int quantity_Production;                                  ///< citizens to create
    static float anchorRadius_Production;                            ///< metres around an anchor
    static float anchorHeight_Production;                            ///< only written to the file
    static std::vector<hp::Ref<hp::GameObject>> anchors_Production;  ///< anchors (holes allowed)
    static std::vector<hp::Ref<hp::GameObject>> keys_Production;     ///< markers made by the reader
    static std::vector<hp::Ref<hp::GameObject>> listaTemplates_Adults_Production;    ///< templates
    static std::vector<hp::Ref<hp::GameObject>> listaTemplates_Children_Production;  ///< templates
    static std::vector<ClassWorkerProducao> listaDefinicaoWorkers;                   ///< worker definitions
    static int i;                                                                    ///< next initial citizen

    /// Builds the shared Markov template (MarkovTemplate::init).
    void Start() override;

    /// Calls begin().
    void start();
    /// Starts GenerateAdultPopulation (its first test runs now) and then creates every worker.
    void begin();
    /// The initial population: one citizen per 0.05 s (scaled) until quantity_Production is reached.
    /// The bound and radius are read afresh at each step.
    hp::Sequence GenerateAdultPopulation();

    /// Creates citizen number `i` of the initial population around a random anchor, with an adult
    /// companion (2.5 %) or else a child (5 % when child templates exist). Logs and creates nobody when
    /// there is no anchor, no adult template or an empty template slot is drawn; an empty anchor slot
    /// places the citizen around the origin.
    static void criaGajo_Producao(int i, float radius);
    /// Creates every worker of listaDefinicaoWorkers (logged skips for definitions without model/base).
    void GenerateWorkingPopulation();
    /// Creates a successor citizen that takes over `dna` (parent genome), 30 m around a random anchor.
    static void createGajo(std::vector<int> dna);
    /// A free spot on the navigation mesh near `pos`: up to 250 tries inside a ball of `range` metres
    /// (at least 5) for a mesh point within 50 m that fewer than two population agents stand within 2.0
    /// of; `pos` itself after 250 failures.
    static hp::Vector3 v3GetValidCoordinate(hp::Vector3 pos, float range);

    /// Slots of listaGajos (ascending) whose citizen carried `id` when the list was last read: read once
    /// per frame and again whenever citizens are created or destroyed or the list changes size (ids are
    /// given at creation), and on every call between frames, where tests and tools edit ids. A caller
    /// checks each slot's citizen as it stands (it may be gone, or dead).
    static const std::vector<uint32_t>& slotsWithId(int id);

    /// Index in listaGajos of the first live entry with g1's id, or -1 (none or empty g1).
    int getIndexGajo(hp::Ref<GajoCitizen> g1);
    /// Index in listaGajos of the first live entry whose id is `index`, or -1.
    static int getIndexGajo(int index);

    /// Empties the registry and the production tables and zeroes the counters (a fresh world in the
    /// same process: tests, the sandbox, the benchmark). The program itself never calls it.
    static void resetStatics();
};
