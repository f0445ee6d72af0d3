#pragma once
// GajoWorker: a population agent bound to a workplace. It produces at its base for 5 s; a one-state
// worker then produces again, a two-state worker walks to its delivery place, trades there for 5 s
// and walks back. It holds a stock of three chemicals (100 each, filled once) that citizens eat from;
// during an exchange it turns to the citizen, plays a 1 s exchange and returns to where it was made.
//
// A two-state worker without a delivery place stays at its base after its production: it goes back
// to BASE (and so produces again) instead of walking to a place it does not have.

#include <array>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/time/Sequence.h"
#include "population/agents/Gajo.h"
#include "population/world/WorkerDefinitions.h"

namespace hp {
class Animator;
class Transform;
}  // namespace hp
class DNA;
class GajoCitizen;

class GajoWorker : public Gajo {
public:
    enum class estado : int { BASE = 0, PRODUCAO = 1, ENTREGA = 2, TRANSACIONA = 3 };
    enum class TipoResources : int { a = 0, b = 1, c = 2, d = 3, e = 4, f = 5, g = 6, h = 7 };

    bool isReady = false;         ///< init() has run
    estado state = estado::BASE;  ///< work state
    int indexLayer1 = 0;          ///< no use
    Profession::ProfessionType type = Profession::ProfessionType::One_State;
    hp::Ref<hp::Transform> basePositionTr;     ///< base marker
    float freedomBasePosition = 0.0f;          ///< metres: random spot around the base on return
    hp::AnimationClip animationProduction;     ///< production clip
    hp::Ref<hp::Transform> entregaPositionTr;  ///< delivery marker
    float freedomEntregaPosition = 0.0f;       ///< metres around the delivery place (stays 0)
    hp::AnimationClip animationTransaction;    ///< transaction clip
    bool isWalkingAgent = true;                ///< walks between base and delivery place
    int classe_animacao = 0;                   ///< animation class; the factory sets 1
    float timeCycleProduction = 5.0f;          ///< seconds
    float timeCycleTransaction = 5.0f;         ///< seconds
    hp::Ref<hp::Animator> animator;            ///< the worker's animation controller
    int idleAction = 0;                        ///< "Num_Mercadeiro" with no exchange running
    TipoResources typeOfResourceProduced = TipoResources::a;  ///< written into the genome at start
    hp::Ref<DNA> _dna;                                        ///< the worker's genome component
    std::array<float, 3> _chemicals{0.0f, 0.0f, 0.0f};        ///< the goods stock
    hp::Quaternion originalRotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< at the end of init()
    hp::Vector3 originalPosition{0.0f};                       ///< at the end of init()
    hp::Ref<GajoCitizen> _client;                             ///< the citizen of the running exchange

    // ---- properties ----
    /// The genome's bit array (empty without a genome component).
    std::vector<int>& dna();
    void setDna(const std::vector<int>& bits);
    /// The goods stock (read and changed by the citizens' feeding).
    std::array<float, 3>& chemicals() { return _chemicals; }

    /// Set-up after the factory filled the fields: agent base, first walk to the base, the worker
    /// controller with the worker's clips, BASE, original pose, a cleared genome, ready.
    void init();
    /// Genome code of the goods kind and the one-time stock fill.
    void Start() override;
    /// The work step.
    void Update() override;

    hp::Sequence cycleProduction();
    hp::Sequence cycleTransaction();
    hp::Sequence beginFountainOfResources();
    hp::Sequence interactionAnimation();

    /// Begins an exchange with a citizen (turns to it, 1 s exchange, then endInteraction()).
    void startInteraction(hp::Ref<GajoCitizen> gajo);
    /// Ends the exchange: idle action, back to the original pose, the client's handler released.
    void endInteraction();

    /// Writes the three-bit code of a goods kind into genome positions 10..12 (most significant at 10);
    /// `h` writes nothing.
    static void writeResourceCode(std::vector<int>& bits, int kind);

private:
    hp::Vector3 randomAround(const hp::Vector3& p, float freedom) const;
};
