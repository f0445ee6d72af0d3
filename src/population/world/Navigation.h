#pragma once
// Navigation: drives a population agent's navigation-mesh agent and its locomotion animation together.
//
// The mesh agent only plans (updatePosition off): the character moves by the root motion of its
// walking clips. Every fixed step a short sphere sweep detects a touching neighbour and steps the
// agent aside; every frame the planned position is reconciled with the character (smoothed offset,
// animation speed and parameters), characters that left the mesh are pulled back to its edge; root
// motion is applied horizontally with the mesh height; the late update swerves around obstacles
// seen by a short ray and turns the body by triggering turning animations.
//
// Units: metres, seconds; angles in degrees. The animation parameters used are those of the
// locomotion controller ("walk", "run", "value_WalkingSpeed", "velx", "vely", "step_left",
// "step_right", "nothingToDo") and its base-layer states "Restart", "turning-left", "turning-right".
//
// Choices of this implementation: when the late update's ray is blocked and a direction 30° to one
// side is free, the agent's velocity is turned onto that side with its length kept; the neighbour
// sweep asks the physics for colliders on the agent's own layer only (the only ones that can be a
// contact, so the first contact is the same), and for the first contact alone (Physics::SphereCastFirst);
// the late update's rays only ask whether anything is hit (Physics::RaycastAny).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Physics.h"

namespace hp {
class Animator;
class NavMeshAgent;
}  // namespace hp
class WalkerAI;

class Navigation : public hp::Behaviour {
public:
    enum class LocomotionMode : int {
        MODE_WALKING = 0,
        MODE_RUNNING = 1,
        MODE_STOPPED = 2,
        OUTSIDE_NAVMESH = 3
    };

    LocomotionMode locomotionMode = LocomotionMode::MODE_STOPPED;
    hp::Ref<WalkerAI> _parent;                    ///< the walker
    hp::Ref<hp::NavMeshAgent> _agent;             ///< the navigation-mesh agent
    hp::Vector2 smoothDeltaPosition{0.0f};        ///< planned offset in the character frame (x right, y fwd)
    hp::Vector2 velocity{0.0f};                   ///< smoothDeltaPosition per second
    int layer = 0;                                ///< index of the layer "Gajos"
    float DISTANCE_PERSONAL_SPACE = 0.0f;         ///< 4 × RAIO; no reader
    int mask = 0;                                 ///< "Gajos" only; no reader
    hp::NavMeshHit hitNav;                        ///< last mesh sample or edge
    hp::RaycastHit hitRay;                        ///< no use
    int walkBackAnimation = 0;                    ///< hash of "Base Layer.WalkBack"
    int restartAnimation = 0;                     ///< hash of "Base Layer.Restart"
    int rotateLeftAnimation = 0;                  ///< hash of "Base Layer.turning-left"
    int rotateRightAnimation = 0;                 ///< hash of "Base Layer.turning-right"
    int layerIndex = 0;                           ///< index of the animation layer "Base Layer"
    float RAIO = 0.0f;                            ///< agent radius found at init(), metres
    float VELOCIDADE_MINIMA = 0.0f;               ///< 0.0005 / RAIO
    float VELOCIDADE_MINIMA_VEZES2 = 0.0f;        ///< 2 × VELOCIDADE_MINIMA
    float RAIO_CONGESTAO = 0.0f;                  ///< 7 × RAIO; no reader
    float RACIO_ALTURA_RAIO = 0.0f;               ///< radius / height once configured (0.25)
    float PERTO_MAS_DIALOGO_SER_POSSIVEL = 0.0f;  ///< 1.25 × radius at init(): stopping distance
    std::array<hp::Vector3, 5> listaPontosCorrigidos{};  ///< last five pull-back points
    int indexListaCorrigidos = 0;                        ///< next slot (0..5)
    hp::Vector3 rayOrigin{0.0f};                         ///< no reader
    float radius = 0.0f;                                 ///< 0.25 × configured radius
    float distance = 0.0f;                               ///< 0.5 × configured radius; no reader
    bool podeAndar = false;                              ///< the frame's movement is allowed
    bool inNavMesh = false;                              ///< within 1.0 of the mesh

    // ---- properties ----
    WalkerAI* parent() const;
    void setParent(hp::Ref<WalkerAI> p) { _parent = p; }
    hp::NavMeshAgent* agent() const;

    /// agent = the object's mesh agent; stopping distance 1.25 × radius; RAIO = radius; layer "Gajos".
    /// Also run when the component is created.
    void init();
    /// Agent configuration (radius 0.5, height 2, speed 4, plans only, ...).
    void Start() override;
    void Awake() override;

    /// Agent running, turns the character; MODE_WALKING; animator on, speed 1, "walk" on.
    void startWalking();
    /// Agent running; MODE_RUNNING; animator on, "run" on (speed untouched).
    void startRunning();
    /// Agent keeps its path but no longer turns the character; MODE_STOPPED; "walk"/"run" off.
    void stopMoving();
    /// Triggers a right turn when `relativePos` lies to the right of forward, else a left turn.
    void makeOneRotationStep(hp::Vector3 relativePos);

    static bool ContainsParam(hp::Animator* anim, const std::string& name);
    /// Every float, bool and integer parameter back to its default (triggers untouched).
    static void ResetParameters(hp::Animator* anim);
    void QuitGame();
    /// Clears parent and agent.
    void die();

    void FixedUpdate() override;
    void Update() override;
    void OnAnimatorMove() override;
    void LateUpdate() override;

    /// The contact sweeps of every walking agent, asked all at once over the worker pool before the
    /// fixed step's FixedUpdate pass; each agent's FixedUpdate takes its answer when nothing it depends
    /// on changed since, and asks itself otherwise (see Navigation.cpp).
    static void prepareContacts();
    /// The same for the obstacle rays of LateUpdate, before the LateUpdate pass.
    static void prepareObstacleRays();

    void stepRight();
    void stepLeft();
    bool verifyPositionInNavmesh();
    void fixThoseOutsideNavmesh();
    void moveGajo();
    void stopAndRestart();

private:
    bool moving() const { return static_cast<int>(locomotionMode) < 2; }
    /// The neighbour in the way of the next step: the first collider of agents (other than this one)
    /// that a sphere of half the contact radius meets along `vel` within 1.5 radii.
    std::optional<hp::RaycastHit> contactSweep(const hp::Vector3& pos, const hp::Vector3& vel, float r) const;
    /// Which of the three obstacle rays are blocked, as LateUpdate asks them: ahead; to the right only
    /// when ahead is; to the left only when the right is too.
    struct Rays {
        bool ahead = false, right = false, left = false;
    };
    static Rays obstacleRays(const hp::Vector3& origin, const hp::Vector3& vel, float len);

    // Answers prepared for this agent by the last preparation (pass 0: none), with what they were
    // asked for.
    struct PreparedContact {
        uint64_t pass = 0;
        hp::Vector3 pos{0.0f}, vel{0.0f};
        float r = 0.0f;
        std::optional<hp::RaycastHit> hit;
    };
    struct PreparedRays {
        uint64_t pass = 0;
        hp::Vector3 origin{0.0f}, vel{0.0f};
        float len = 0.0f;
        Rays rays;
    };
    PreparedContact preparedContact_;
    PreparedRays preparedRays_;
    /// Resets `slot` of every agent, has `question` fill it in for those that will ask (true), runs
    /// `ask` for them over the worker pool and stamps them with a new preparation, which it returns
    /// (0 when nothing was prepared: one worker thread, or nobody asking).
    template <class Prepared, class Question, class Ask>
    static uint64_t prepareAll(Prepared Navigation::*slot, Question question, Ask ask);
    hp::Animator* animator() const;
};
