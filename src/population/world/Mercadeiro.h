#pragma once
// Mercadeiro: a stand-alone merchant with the worker's goods stock and exchange, but no walking and
// no production cycle. Nothing in the program starts an exchange with it.

#include <array>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/time/Sequence.h"

namespace hp {
class Animator;
}
class DNA;
class GajoCitizen;

class Mercadeiro : public hp::Behaviour {
public:
    enum class Resources : int { a = 0, b = 1, c = 2, d = 3, e = 4, f = 5, g = 6, h = 7 };

    int idleAction = 0;
    Resources typeOfResourceProduced = Resources::a;
    hp::Ref<hp::Animator> animator;
    hp::Ref<DNA> _dna;
    std::array<float, 3> _chemicals{0.0f, 0.0f, 0.0f};
    hp::Quaternion originalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    hp::Vector3 originalPosition{0.0f};
    hp::Ref<GajoCitizen> _client;

    std::vector<int>& dna();
    std::array<float, 3>& chemicals() { return _chemicals; }

    void Awake() override;
    void Start() override;
    void startInteraction(hp::Ref<GajoCitizen> gajo);
    void endInteraction();

    hp::Sequence beginFountainOfResources();
    hp::Sequence interactionAnimation();
};
