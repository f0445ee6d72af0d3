#pragma once
// Perceiver: a behaviour that senses the world (casts sight rays, listens through a trigger volume)
// and publishes what its latest sensing step found, so that views can show it without knowing the
// game class. The record is a report: it reflects the perceiver's own results and decides nothing.
//
// Units: metres, world frame (y up).

#include <optional>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace hp {

/// How alert a perceiver is, in the words a view uses to colour it.
enum class Alertness {
    Calm,        ///< going about its round
    Searching,   ///< noticed something and looks at it
    Hunting,     ///< has seen its target and goes for it
    Alarmed,     ///< runs to an alarm
    Stunned,     ///< held in place (it still senses)
    KnockedOut,  ///< out of play: what it senses no longer leads anywhere
};

/// One sight ray as it was cast at the latest sensing step.
struct SightRayRecord {
    Vector3 origin{0.0f};     ///< world start point
    Vector3 direction{0.0f};  ///< unit direction
    float reach = 0.0f;       ///< the ray's full length
    float length = 0.0f;      ///< where it stopped: the nearest hit's distance, or `reach` when nothing
    bool blocked = false;     ///< something was hit before `reach`
    bool seesTarget = false;  ///< the nearest hit was the perceiver's target (the player)
};

struct PerceptionRecord {
    std::vector<SightRayRecord> rays;  ///< empty before the first sensing step
    bool hearing = false;              ///< the hearing volume is switched on
    Vector3 hearingCentre{0.0f};       ///< world centre of the hearing volume
    float hearingRadius = 0.0f;        ///< world radius of the hearing volume
    Alertness alertness = Alertness::Calm;
    std::optional<Vector3> spot;  ///< where its attention is (a spot it investigates, an alarm)
    double huntingSince = -1e9;   ///< game time (Time::timeAsDouble) at which the latest hunt began
    Vector3 position{0.0f};       ///< world position of the perceiver (its feet)
    Vector3 head{0.0f};           ///< world point above the perceiver where a mark reads well
};

class Perceiver : public Behaviour {
public:
    /// What the latest sensing step found (a copy).
    virtual PerceptionRecord perception() const = 0;
};

}  // namespace hp
