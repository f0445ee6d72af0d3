#pragma once
// GajoFollower: a population agent that accompanies one citizen, its leader ("pai"): an adult
// companion walking at the leader's side, or a child running about just ahead of it. No genome,
// needs or behaviour loop: every frame (after a fixed step has run) the follower derives its
// destination, speed and mood from the leader. When the leader is gone the follower stops walking and
// stands (its step needs a leader).

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "population/agents/Gajo.h"

class GajoFollower : public Gajo {
public:
    enum class WalkingMode : int { CHILD = 0, ADULT = 1 };

    WalkingMode walkingMode = WalkingMode::CHILD;
    hp::Ref<Gajo> _pai;                        ///< the leader
    bool isReady = false;                      ///< init has run
    float mood = 0.0f;                         ///< written to "value_MoodArousal"
    hp::Vector3 closestSide{0.0f};             ///< offset from the leader to its nearer side
    float distanceToPai = 0.0f;                ///< metres from the leader
    hp::Vector3 destination{0.0f};             ///< base destination
    hp::Vector3 velocity{0.0f};                ///< offset added to destination
    int layer = 0;                             ///< no use
    hp::Vector3 orientation{0.0f};             ///< no use
    float rotSpeed = 0.05f;                    ///< radians per second of a waiting child's turn
    float step = 0.0f;                         ///< rotSpeed × frame time
    float runningDistance = 0.0f;              ///< 4 × own agent radius
    float threeQuarterRunningDistance = 0.0f;  ///< 3 × own agent radius
    float halfRunningDistance = 0.0f;          ///< 2 × own agent radius
    bool podeAndar = false;                    ///< set at every fixed step

    /// Set-up right after creation: the agent base, the leader, a first walk toward it.
    void init(hp::Ref<Gajo> pai, WalkingMode type);

    void FixedUpdate() override;
    void Update() override;

private:
    void adultStep(Gajo& pai);
    void childStep(Gajo& pai);
    bool leaderLost_ = false;
};
