#pragma once
// The worker definitions of the population: the profession kinds, the editor-facing `Worker` entries
// of the population manager (`workersDatabase`) and the factory's value record `ClassWorkerProducao`
// that the settings copy and the population-file reader fill.

#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Object.h"

namespace hp {
class GameObject;
class Transform;
}  // namespace hp

/// Holds the profession enumeration; no fields of its own.
struct Profession {
    enum class ProfessionType : int {
        One_State = 0,   ///< stays at its base and produces
        Two_States = 1,  ///< also walks to a delivery place and trades there
    };
};

/// One profession as the scene editor shows it (labels in the comments).
struct Worker {
    Profession::ProfessionType type = Profession::ProfessionType::One_State;  ///< "Number of action states"
    int count = 0;                            ///< "Quantity of characters with this profession"
    hp::Ref<hp::GameObject> actor;            ///< template: "3d model of the Character - T-pose"
    hp::Ref<hp::Transform> baseAnchor;        ///< marker: "Initial location - state 0"
    float radiusAttraction = 0.0f;            ///< metres: "How far can the character be from the base?"
    hp::AnimationClip animationProduction;    ///< "Animation of the character during *Production* mode"
    hp::Ref<hp::Transform> deliveryLocation;  ///< Two_States only: "Delivery location"
    float freedomDelivery = 0.0f;             ///< Two_States only, metres: freedom around the delivery
    hp::AnimationClip animationTransaction;   ///< Two_States only: "*Transaction* mode - state 3"

private:
    [[maybe_unused]] bool isWalkingAgent = false;  // no use
};

/// The worker definitions saved with the scene.
struct workersDatabase {
    std::vector<Worker> list;
};

/// The factory's copy of one worker definition.
struct ClassWorkerProducao {
    Profession::ProfessionType tipo = Profession::ProfessionType::One_State;
    int count = 0;
    hp::Ref<hp::GameObject> boneco;          ///< template: the model
    hp::Ref<hp::Transform> posicaoInicial;   ///< marker: the base
    hp::AnimationClip animacaoInicial;       ///< production clip (unset: none)
    hp::Ref<hp::Transform> posicaoDelivery;  ///< marker: the delivery place
    float raioAtracao = 0.0f;                ///< metres the worker may be from its base
    float freedom = 0.0f;                    ///< metres of freedom around the delivery place
    hp::AnimationClip animacao2;             ///< transaction clip (unset: none)
};
