#pragma once
// The teacher: walks the activity's patrol route, looks for the player along three sight rays, chases
// once seen, catches at arm's length (failing the activity), runs to alarms, investigates, and can be
// knocked out. It steers through a path agent and moves through a third-person character mover.

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/scene/Perception.h"

namespace hp {
class Animator;
class Camera;
class Collider;
class DestinationSetter;
class GameObject;
class PathAgent;
class SphereCollider;
class ThirdPersonCharacter;
class Transform;
}  // namespace hp

enum class states : int { PATROL = 0, CHASE = 1, ATTACK = 2, INVESTIGATE = 3, Trapped = 4, EShock = 5 };

class EnemySightNew : public hp::Perceiver {
public:
    hp::Ref<hp::GameObject> DeathParticle;                      ///< scene reference; not used
    float fieldOfView = 360.0f;                                 ///< degrees; not used by the sight test
    bool playerInSight = false;                                 ///< cleared when the player leaves the volume
    hp::Ref<hp::Transform> attck_transform;                     ///< the capture object shown on a catch
    hp::Ref<hp::DestinationSetter> destinationSetter;           ///< start-up
    hp::Ref<hp::ThirdPersonCharacter> character;                ///< start-up
    hp::Ref<hp::SphereCollider> col;                            ///< start-up: own sphere trigger volume
    hp::Ref<hp::Animator> anim;                                 ///< start-up: "Attack", "Die", "EShock"
    hp::Ref<hp::GameObject> mainCamera;                         ///< scene reference; not used
    std::vector<hp::Ref<hp::GameObject>> BeldamMovementPoints;  ///< filled from the activity's route group
    states state = states::PATROL;                              ///< current state
    bool alive = false;                                         ///< the step loop runs while true
    std::vector<hp::Ref<hp::GameObject>> waypoints;             ///< the route walked (authored length)
    float patrolSpeed = 0.69f;                                  ///< not read: patrol uses 0.69
    float chaseSpeed = 1.0f;                                    ///< agent top speed chasing and on alarms
    hp::Ref<hp::GameObject> target;                             ///< what the pursuer is after
    float attackDistance = 1.0f;                                ///< metres: a sighting this close is a catch
    hp::Ref<hp::GameObject> player;                             ///< start-up: from the session controller
    hp::Ref<hp::Collider> playercol;                            ///< start-up; not read afterwards
    hp::Ref<hp::Camera> mycam;                                  ///< scene reference; not used
    hp::Vector3 investigateSpot{0.0f};                          ///< the player's position when investigating
    float timer = 0.0f;                                         ///< seconds of investigation
    float investigateWait = 10.0f;                              ///< seconds an investigation lasts
    hp::Ref<hp::PathAgent> NewAi;                               ///< start-up: the path agent
    float heightMultiplier = 0.5f;            ///< metres: sight-ray origin above the position
    float sightDistance = 60.0f;              ///< metres: length of the sight rays
    hp::Ref<hp::Transform> LookAtTarget;      ///< scene reference; not used
    bool Alarm = false;                       ///< an alarm is pending
    hp::Ref<hp::Transform> AlarmTarget;       ///< where the alarm sounded
    hp::Ref<hp::Transform> currentPositions;  ///< start-up: the activity's route group

    /// Raises an alarm at `target`.
    void SetAlarm(hp::Transform& alarmTarget);
    /// Knocks the pursuer out (the "Die" animation).
    void Die();
    /// Knocks the pursuer out by electric shock.
    void PerformEShock();

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnTriggerEnter(hp::Collider& other) override;
    void OnTriggerExit(hp::Collider& other) override;

    int stepLoops() const { return static_cast<int>(runningSequences()); }

    /// The three sight rays of the latest physics step, the hearing volume and the state, for views.
    hp::PerceptionRecord perception() const override;

private:
    void StartUp();
    hp::Sequence StepLoop();
    hp::Sequence Removal();
    void PatrolStep();
    void ChaseStep();
    void AttackStep();
    void InvestigateStep();
    void TrappedStep();
    void EShockStep();
    void drive(const hp::Vector3& velocity);
    void head(hp::Transform* to, float topSpeed);
    void freezeBody();
    void playAlert();
    void stopAlert();
    int wayPointInd = 0;
    bool BeldamComming = false;
    hp::Ref<hp::SphereCollider> sphereCollider;
    // Reports only: what the latest sight step cast, when the latest chase began, whether Die() ran.
    std::vector<hp::SightRayRecord> lastRays_;
    bool knockedOut_ = false;
    double huntStarted_ = -1e9;
};
