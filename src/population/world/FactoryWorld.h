#pragma once
// FactoryWorld: starts the population world. When created it keeps the application running in the
// background, resets Global.gameState and adds Global; when started (only in play) it adds the
// CitizenFactory, reads the population file (outside the editor), records the planned population and
// calls the factory's begin().
//
// Order: the manager is created first and adds this component, so the engine starts the manager
// (its settings copy) before this component, and the population file read here wins for the
// citizens still to be created.
//
// The population file is outside input: a missing or broken file is logged and the world goes on with
// the scene's settings (see XMLLoader).

#include <optional>

#include "platform/core/Behaviour.h"

class FactoryWorld : public hp::Behaviour {
public:
    void Awake() override;
    void Start() override;

    /// Whether Start reads the population file (the running program: true; the editor-side shipping
    /// tool and tests that want the scene's settings alone: false). Not a scene field.
    static bool readPopulationFile;
    /// When set, replaces the initial population size after the file was read (the sandbox's
    /// --citizens). Not a scene field.
    static std::optional<int> quantityOverride;
    /// When set, the anchors (and the ground) are extended before the generation starts so that the
    /// initial population finds room at this many citizens per m² (CrowdLayout). The sandbox sets it;
    /// a layout that already has room is left alone. Not a scene field.
    static std::optional<float> layoutDensity;
    /// When set, the layout is sized for this many citizens instead of the initial population (a
    /// caller that creates the citizens itself, after the world started). Not a scene field.
    static std::optional<int> layoutCitizens;

    /// Scene field: false for a population that the shipped file does not describe (the file is the
    /// sandbox's; the school yard's small crowd keeps its own scene settings). Default true.
    bool usePopulationFile = true;
};

/// Empty frame-rate monitor (Global.isMonitoringFPS has no reader).
class MonitorFPS : public hp::Behaviour {};
