#pragma once
// Rewards: the appraisal of a citizen's last action (motivation and urgency terms and the bonus
// carried from the previous step). Owned by the behaviour loop.

#include <string>

class BehaviorAI;
class InteractionHandler;

class Rewards {
public:
    float _mot = 0.0f;      ///< last motivation term
    float _urg = 0.0f;      ///< last urgency term
    float _dom = 0.0f;      ///< dominance term; never computed
    float mWeight = 0.25f;  ///< weight of the motivation term
    float uWeight = 0.25f;  ///< weight of the urgency term
    float dWeight = 0.25f;  ///< kept; not used
    std::string debugString;
    BehaviorAI* _parent = nullptr;               ///< owner (non-owning)
    float rTotal = 0.0f;                         ///< last total reward
    InteractionHandler* _interaction = nullptr;  ///< the loop's handler (non-owning); kept

    explicit Rewards(BehaviorAI& parent);
    /// mot × mWeight + urg × uWeight + the carried bonus (which is then cleared).
    float calculatesAppraisal();
    /// Motivation in [0, 1] by the memory's interaction type.
    float mot();
    /// Urgency in [0, 1] from energy and connectedness against their thresholds. A zero threshold (a
    /// metabolism that was never initialised) counts that need as exhausted (1) instead of giving NaN.
    float urg();
    /// Bonus for the next step: v when (a is 2 or 3 and prey near) or (a is 1 or 3 and mate near) or
    /// v > 0; else 0.
    void determinesBonusReward(int lastActionPerformed, float valueReturned);
    void die();
};
