/*
 * Gives each citizen its own copy of the template's state chain, picks the next state from it and
 * adjusts its weights by reward. processMarkovChoice() keeps the transitions whose sensors hold
 * for the mind and takes the heaviest. It records the step in previousState and currentState,
 * which updatesChain() then reads to know what to reward, so a reward has to be applied before the
 * next choice. The sensors come from flags on the owning BehaviorAI, which must be up to date when
 * a choice is made.
 */
#include "population/agents/MarkovGajo.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/app/Log.h"
#include "platform/core/Reflect.h"
#include "platform/time/Random.h"
#include "population/agents/BehaviorAI.h"
#include "population/world/Global.h"

using namespace hp;
using S = MarkovTemplate::Sensor;

MarkovGajo::MarkovGajo(BehaviorAI& owner) : parent(&owner) {
    // Own states and weights; the condition lists stay shared with the template.
    stateList.reserve(MarkovTemplate::stateList.size());
    // Weights and counters are copied so that learning stays with this citizen, and the counters
    // start at zero. The template has to be loaded first, because later changes to its states or
    // weights do not arrive here.
    for (const Estado& t : MarkovTemplate::stateList) {
        Estado s;
        s.id = t.id;
        s.tipo = t.tipo;
        s.titulo = t.titulo;
        s.transicoes.reserve(t.transicoes.size());
        for (const Estado::Transicao& tr : t.transicoes) {
            Estado::Transicao c;
            c.destino = tr.destino;
            c.condicao = tr.condicao;
            c.probabilidade = tr.probabilidade;
            c.numTimesPerfomed = 0;
            s.transicoes.push_back(std::move(c));
        }
        stateList.push_back(std::move(s));
    }
}

// Decides from what is near and what the citizen needs. This is not the opposite of perto():
// without producers, with only a mate near and neither hunger nor heat, both are true, and with
// only prey near and both hunger and heat, both are false.
bool MarkovGajo::longe(bool producers, bool mate, bool prey, bool worker, bool hungry, bool heat) {
    if (!producers) {
        if (!mate && !prey) return true;
        if (!mate && prey) return !hungry;
        if (mate && !prey) return !heat;
        return false;
    }
    if (!mate && !prey) return worker ? !hungry : true;
    if (!mate && prey) return !hungry;
    if (mate && !prey) return worker ? true : !heat;
    return worker ? false : !hungry;
}

bool MarkovGajo::perto(bool producers, bool mate, bool prey, bool worker, bool hungry, bool heat) {
    if (!producers) {
        if (!mate && !prey) return false;
        if (!mate && prey) return !heat;
        if (mate && !prey) return !hungry;
        return true;
    }
    // With only a worker near, this fails just when the citizen is in heat and not hungry.
    if (!mate && !prey) return worker ? (hungry || !heat) : true;
    if (!mate && prey) return worker ? !heat : (hungry || !heat);
    if (mate && !prey) return worker ? true : !hungry;
    return true;
}

bool MarkovGajo::holds(S s) const {
    const BehaviorAI& b = *parent;
    switch (s) {
        case S::ht:
            return b.bHeat;
        case S::hu:
            return b.bFome;
        case S::longe:
            return longe(Global::hasProdutores, b.bPertoMate, b.bPertoPrey, b.bPertoProdutor, b.bFome,
                         b.bHeat);
        case S::perto:
            return perto(Global::hasProdutores, b.bPertoMate, b.bPertoPrey, b.bPertoProdutor, b.bFome,
                         b.bHeat);
        case S::conhecido:
            return b.bConhecido;
        case S::desconhecido:
            return b.bDesconhecido;
        case S::interact:
            return b.bInteract;
        case S::n_interact:
            return b.bNInteract;
        case S::emergency:
            return b.bEmergency;
    }
    // A sensor added to the enum without a case above also ends here and counts as fulfilled.
    return true;  // codes 9 and above are skipped
}

int MarkovGajo::processMarkovChoice() {
    Estado* state = MarkovTemplate::find(stateList, currentState);
    if (!state) return currentState;

    Estado::Transicao* choice = nullptr;
    float best = 0.0f;
    for (Estado::Transicao& t : state->transicoes) {
        bool all = true;
        // A transition without a condition list is open at all times.
        if (t.condicao)
            for (S c : *t.condicao)
                if (!holds(c)) {
                    all = false;
                    break;
                }
        if (!all) continue;
        // The heaviest transition wins outright; weights are not used as odds. Of three open ones
        // with equal positive weight, the last is taken half of the time and the other two a
        // quarter each. Since best starts at 0, a lone transition of weight 0 is taken only half
        // of the time.
        if (t.probabilidade > best) {
            choice = &t;
            best = t.probabilidade;
        } else if (t.probabilidade == best) {
            // Equal weights: a later candidate displaces the choice half of the time.
            if (Random::range(0, 10) >= 5) choice = &t;
        }
    }
    // With nothing chosen the chain returns to state 0, while previousState and the familiarity
    // count keep their values from the last transition taken.
    if (!choice) {
        currentState = 0;
        return 0;
    }
    previousState = currentState;
    currentState = choice->destino;
    choice->numTimesPerfomed += 1;
    familiaridadeComEstadoMarkov = choice->numTimesPerfomed;
    return currentState;
}

// Moves weight toward the step just made: the transition taken gains the reward, up to 1, and
// those leading to the same state from elsewhere share the loss. With a reward of 0.2 and two such
// rivals, each loses 0.1 but does not drop below 0.
void MarkovGajo::updatesChain(float reward) {
    std::vector<std::pair<int, size_t>> notes;
    for (Estado& s : stateList) {
        for (size_t k = 0; k < s.transicoes.size(); ++k) {
            Estado::Transicao& t = s.transicoes[k];
            if (s.id == previousState && t.destino == currentState) {
                t.probabilidade = std::min(t.probabilidade + reward, 1.0f);
                break;  // the rest of the previous state is skipped
            }
            if (t.destino == currentState) notes.emplace_back(s.id, k);
        }
    }
    if (notes.empty()) return;
    float loss = reward / static_cast<float>(notes.size());
    for (const auto& [sid, k] : notes) {
        // The note names the state by id, read as its position in the list.
        if (sid < 0 || static_cast<size_t>(sid) >= stateList.size()) continue;
        // Works only while each state's id equals its place in the list, so keep the two in step
        // when states are added or reordered.
        Estado& s = stateList[static_cast<size_t>(sid)];
        if (k >= s.transicoes.size()) continue;
        s.transicoes[k].probabilidade = std::max(s.transicoes[k].probabilidade - loss, 0.0f);
    }
}

// holds() follows parent without a check, so the list is emptied along with it and no transition
// is left to test.
void MarkovGajo::die() {
    parent = nullptr;
    for (Estado& s : stateList) s.transicoes.clear();
    stateList.clear();
}

void MarkovGajo::showInternalMarkov() {
    log::Info("---------------Inicio---------------------------------------");
    for (const Estado& s : stateList)
        for (const Estado::Transicao& t : s.transicoes) {
            std::string names;
            if (t.condicao)
                for (S c : *t.condicao) names += TypeOf<S>()->enumName(static_cast<int64_t>(c));
            // Writes one line per transition: state id, target id, then the sensor names run
            // together without separators. Weights are not shown.
            log::Info("Markov Gajo " + std::to_string(s.id) + " " + std::to_string(t.destino) + " " + names);
        }
    log::Info("---------------Carregou---------------------------------------");
}

HP_REFLECT(MarkovGajo)
    .field("stateList", &MarkovGajo::stateList)
    .field("currentState", &MarkovGajo::currentState)
    .field("previousState", &MarkovGajo::previousState)
    .field("familiaridadeComEstadoMarkov", &MarkovGajo::familiaridadeComEstadoMarkov)
    .op("processMarkovChoice", &MarkovGajo::processMarkovChoice)
    .op("updatesChain", &MarkovGajo::updatesChain)
    .op("showInternalMarkov", &MarkovGajo::showInternalMarkov);
