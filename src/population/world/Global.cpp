/*
 * Defines the storage and starting values of the world's settings and can restore them within a
 * running process. The settings are static, so every reader and writer shares one copy and no
 * Global object is needed to reach them. Each starting value is written twice, once in its
 * definition and once in resetToDefaults(), and the two must agree.
 */
#include "population/world/Global.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"

using namespace hp;

// The flags, numbers and enum values here have constant initialisers, so they are set before any
// static object's constructor runs in another source file.
Global::GameStateType Global::gameState = Global::GameStateType::GAME_INITIALIZING;
bool Global::hasProdutores = true;
bool Global::optionBellRing = false;
bool Global::optionMoveBetweenNurseryAndCemetery = true;
bool Global::isInhibitingDeathsBirths = false;
bool Global::hasNurseries = true;
bool Global::hasCemetery = true;
bool Global::isMonitoringFPS = false;
bool Global::followDoubleClickTarget = false;
int Global::numStartGajos = 50;
int Global::maxGajos = 150;
// Width and depth are unsigned char, so they hold 0 to 255 at most: assigning 300 would store 44.
unsigned char Global::maxWidth = 100;
unsigned char Global::maxDepth = 100;
std::string Global::msg;
float Global::normalDispatcherInterval = 0.5f;
int Global::whoIsBeingTracked = 0;
Actions::TypeOfActionBeingPerformed Global::whatAmIDoing = Actions::TypeOfActionBeingPerformed::NEPIA;
Ref<GameObject> Global::spot;

// Assigns each setting its definition value again. A setting added above needs a line here too, or
// its value from one run would carry over into the next.
void Global::resetToDefaults() {
    gameState = GameStateType::GAME_INITIALIZING;
    hasProdutores = true;
    optionBellRing = false;
    optionMoveBetweenNurseryAndCemetery = true;
    isInhibitingDeathsBirths = false;
    hasNurseries = true;
    hasCemetery = true;
    isMonitoringFPS = false;
    followDoubleClickTarget = false;
    numStartGajos = 50;
    maxGajos = 150;
    maxWidth = 100;
    maxDepth = 100;
    msg.clear();
    normalDispatcherInterval = 0.5f;
    whoIsBeingTracked = 0;
    whatAmIDoing = Actions::TypeOfActionBeingPerformed::NEPIA;
    spot.reset();
    // These two are not declared in Global but inherited from Singleton, so the singleton's own
    // state starts afresh together with the settings.
    _instance.reset();
    applicationIsQuitting = false;
}

HP_ENUM_NAMED(Global::GameStateType, "Global.GameStateType")
    .value("GAME_INITIALIZING", Global::GameStateType::GAME_INITIALIZING)
    .value("GAME_READY_HAS_AT_LEAST_ONE_CHARACTER",
           Global::GameStateType::GAME_READY_HAS_AT_LEAST_ONE_CHARACTER);

// Registers the addresses of the statics themselves, not copies of their values.
HP_REFLECT(Global)
    .staticField("gameState", &Global::gameState)
    .staticField("hasProdutores", &Global::hasProdutores)
    .staticField("optionBellRing", &Global::optionBellRing)
    .staticField("optionMoveBetweenNurseryAndCemetery", &Global::optionMoveBetweenNurseryAndCemetery)
    .staticField("isInhibitingDeathsBirths", &Global::isInhibitingDeathsBirths)
    .staticField("hasNurseries", &Global::hasNurseries)
    .staticField("hasCemetery", &Global::hasCemetery)
    .staticField("isMonitoringFPS", &Global::isMonitoringFPS)
    .staticField("followDoubleClickTarget", &Global::followDoubleClickTarget)
    .staticField("numStartGajos", &Global::numStartGajos)
    .staticField("maxGajos", &Global::maxGajos)
    .staticField("maxWidth", &Global::maxWidth)
    .staticField("maxDepth", &Global::maxDepth)
    .staticField("msg", &Global::msg)
    .staticField("normalDispatcherInterval", &Global::normalDispatcherInterval)
    .staticField("whoIsBeingTracked", &Global::whoIsBeingTracked)
    .staticField("whatAmIDoing", &Global::whatAmIDoing)
    .staticField("spot", &Global::spot)
    .staticOp("resetToDefaults", &Global::resetToDefaults);
