#pragma once
// Global: the population world's settings, all static (the component itself carries nothing). Added to
// the world's object by FactoryWorld; the tables live for the whole run.

#include <string>

#include "platform/core/Object.h"
#include "population/world/Singleton.h"

namespace hp {
class GameObject;
}

// Declared by the agents (Actions.h); the world only stores the label.
#include "population/agents/Actions.h"

class Global : public Singleton<Global> {
public:
    static constexpr const char* singletonName = "Global";

    enum class GameStateType : int {
        GAME_INITIALIZING = 0,
        GAME_READY_HAS_AT_LEAST_ONE_CHARACTER = 1,
    };

    static GameStateType gameState;                   ///< GAME_INITIALIZING until the first citizen step
    static bool hasProdutores;                        ///< true: workers take part in sensing and choices
    static bool optionBellRing;                       ///< false; no reader
    static bool optionMoveBetweenNurseryAndCemetery;  ///< true; no reader
    static bool isInhibitingDeathsBirths;             ///< false; no reader
    static bool hasNurseries;                         ///< true: a successor starts at a random goal point
    static bool hasCemetery;                          ///< true; read when a citizen dies
    static bool isMonitoringFPS;                      ///< false; no reader
    static bool followDoubleClickTarget;              ///< false; no reader
    static int numStartGajos;                         ///< 50; no reader
    static int maxGajos;                              ///< 150; no reader
    static unsigned char maxWidth;                    ///< 100; no reader
    static unsigned char maxDepth;                    ///< 100; no reader
    static std::string msg;                           ///< empty; no reader
    static float normalDispatcherInterval;            ///< 0.5 s: dispatch interval after an interaction
    static int whoIsBeingTracked;                     ///< 0: id whose action labels are mirrored
    static Actions::TypeOfActionBeingPerformed whatAmIDoing;  ///< the tracked citizen's latest label
    static hp::Ref<hp::GameObject> spot;                      ///< none; no reader

    /// Puts every setting back to its initial value (a fresh run in the same process: tests, sandbox).
    static void resetToDefaults();
};
