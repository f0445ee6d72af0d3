#pragma once
// BehaviorAI: the mind of one citizen. One behaviour step: metabolism → sensing → assessment into
// sensor flags → Markov choice → action → appraisal → bonus → learning → emotion → snapshot. The steps
// are run by the dispatch sequence (Dispatcher) every `dispatcherSpeed` seconds.
//
// Sensing scans the factory's worker and citizen lists and every "Gajos" agent of the scene in list /
// enumeration order (equal distances keep the earlier entry; crowd alternatives: the last match wins),
// so a spatial index that replaces the scans must report candidates in the same order.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/time/Sequence.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/MemoryOfRelationships.h"

class GajoWorker;
class Psychology;
class MarkovGajo;
class Rewards;
class Actions;
class Dispatcher;
class InteractionHandler;

class BehaviorAI {
public:
    /// The condition written at the end of every step (for outside inspection).
    struct Snapshot {
        hp::Vector3 position{0.0f};
        GajoCitizen::GajoState iEstado = GajoCitizen::GajoState::INITIALIZE;
        hp::Vector3 mood{0.0f};
        float duracaoMediaInteracoes = 0.0f;
        std::string action;
        hp::Vector3 emotion{0.0f};
        hp::Vector3 personality{0.0f};
        float energy = 0.0f;
        float connectedness = 0.0f;
        hp::Vector3 chemicals{0.0f};
        std::vector<int> blueprint;
        int numeroInteracoes = 0;
        int totalCooperativeInteractionsW = 0;
        int totalInteractionsN = 0;
        MemoryOfRelationships::TypeRelationship typeOfInteraction =
            MemoryOfRelationships::TypeRelationship::VOID;
        float energyTolerance = 0.0f;
        int actionPerformed = 0;
        char sucessoInteracao = 0;  ///< never set
    };

    hp::Ref<GajoCitizen> _owner;  ///< owner (property owner)
    int currentTimeT = 0;         ///< never advanced
    int lastActionPerformed = 255;
    std::unique_ptr<Psychology> psy;
    std::unique_ptr<MarkovGajo> myMarkov;
    std::unique_ptr<Rewards> rewards;
    std::unique_ptr<Actions> actions;
    float dispatcherSpeed = 0.09f;  ///< seconds the dispatch sequence waits after a step
    hp::Ref<Dispatcher> dispatcher;
    hp::SequenceHandle dispatcherCoRoutine;
    std::unique_ptr<InteractionHandler> _interacaoHandler;  ///< property Interacao
    std::string debugString;
    bool bFome = false;
    bool bHeat = false;
    bool bPertoProdutor = false;
    bool bProdutorExists = false;
    bool bPertoPrey = false;
    bool bPreyExists = false;
    bool bPertoMate = false;
    bool bMateExists = false;
    bool bConhecido = false;
    bool bDesconhecido = false;
    bool bInteract = false;
    bool bNInteract = false;
    bool bEmergency = false;
    hp::Ref<GajoCitizen> closestPrey;
    hp::Ref<GajoCitizen> closestMate;
    hp::Ref<GajoWorker> closestProdutor;
    float distanceToClosestPrey = 999999.0f;
    float distanceToClosestMate = 999999.0f;
    float distanceToClosestProdutor = 999999.0f;
    float distanciaObjectivo = 0.0f;    ///< distance to the objective; 0 interacting, 100 at rest
    float levelOfResources = 0.0f;      ///< sum of the three chemical stocks
    float sucessoAccaoAnterior = 0.0f;  ///< bonus carried into the next appraisal
    float exuberance = 0.0f;
    float relaxation = 0.0f;  ///< shortens interactions
    Snapshot snapshot;
    float reward = 0.0f;
    int actionPerformed = -1;
    float valueRet = 0.0f;
    int previousPartnerID = -1;
    int qtInteractionsWithThisPartner = 0;
    hp::Vector3 v3Aux{0.0f};
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int time = 0;  ///< number of emotional updates

    /// Builds the mind, adds the Dispatcher, makes the owner VIVO, activates its object and starts the
    /// dispatch sequence on the owner.
    explicit BehaviorAI(GajoCitizen& owner);
    ~BehaviorAI();

    GajoCitizen* owner() const;
    InteractionHandler* Interacao() const { return _interacaoHandler.get(); }

    /// Stops and restarts the dispatch sequence; forgets every remembered partner.
    void restart();
    void processBehavior();
    void scanNeighbourhood();
    void accessesSituation();
    void performAction(int actionPerformed);
    void emotionalUpdate();
    void registaMemoria();
    void cleanMemoria();
    void setDistanciaObjectivo(float dist) { distanciaObjectivo = dist; }
    float getDistanciaObjectivo() const { return distanciaObjectivo; }
    void die();
    std::string showSensors() const;
    std::string getDebugString();

    /// Prey match of genome `g` against the owner's genome `o`: o[13] = g[10] or o[14] = g[11] or
    /// o[15] = g[12].
    static bool matchesAsPrey(const std::vector<int>& o, const std::vector<int>& g);
    /// Mate match: at least two of o[13] = g[13], o[14] = g[14], o[15] = g[15].
    static bool matchesAsMate(const std::vector<int>& o, const std::vector<int>& g);

private:
    void startDispatch();
    void farPartnerCheck();  // seEstaEmInteracaoFinalizaPoruqeEstaLonge
    void interactionTail();
    void resetMemoryCounters();
};
