#pragma once
// MarkovGajo: a citizen's own copy of the citizen template. Each behaviour step it picks the next state
// among the transitions whose sensor conditions hold, and learns from the step's reward.

#include <vector>

#include "population/agents/MarkovTemplate.h"

class BehaviorAI;

class MarkovGajo {
public:
    BehaviorAI* parent = nullptr;          ///< the owning behaviour loop (non-owning back reference)
    std::vector<Estado> stateList;         ///< own states (copied weights, shared condition lists)
    int currentState = 0;                  ///< state chosen last
    int previousState = 0;                 ///< state before the last successful choice
    int familiaridadeComEstadoMarkov = 0;  ///< use count of the transition taken last

    /// Copies MarkovTemplate::stateList.
    explicit MarkovGajo(BehaviorAI& owner);
    /// Chooses, sets and returns the next state (ties: a later equal candidate displaces the choice when
    /// a draw in [0, 10) is 5 or more).
    int processMarkovChoice();
    /// Learning: the first transition previous → current gains `reward` (capped at 1); every other
    /// transition into current loses reward / N (floored at 0).
    void updatesChain(float reward);
    void die();
    void showInternalMarkov();

    /// Whether a sensor code holds for the parent's flags (codes 9 and above: true, i.e. skipped).
    bool holds(MarkovTemplate::Sensor s) const;
    /// The `longe` and `perto` decision tables.
    static bool longe(bool producers, bool mate, bool prey, bool worker, bool hungry, bool heat);
    static bool perto(bool producers, bool mate, bool prey, bool worker, bool hungry, bool heat);
};
