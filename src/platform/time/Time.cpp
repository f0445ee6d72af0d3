/*
 * Answers time queries by reading and writing the current engine's TimeState; the class holds no
 * state of its own. Inside a fixed step, deltaTime and timeAsDouble (and so time) switch to the
 * fixed clock, while the unscaled readings do not.
 */
#include "platform/time/Time.h"

#include "platform/app/Log.h"
#include "platform/core/Engine.h"

namespace hp {

namespace {
TimeState& ts() {
    return Engine::current().time();
}
}  // namespace

float Time::deltaTime() {
    auto& t = ts();
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() {
    return ts().unscaledDeltaTime;
}
float Time::time() {
    return static_cast<float>(timeAsDouble());
}
double Time::timeAsDouble() {
    auto& t = ts();
    return t.inFixedStep ? t.fixedTime : t.time;
}
float Time::unscaledTime() {
    return static_cast<float>(ts().unscaledTime);
}
float Time::realtimeSinceStartup() {
    return static_cast<float>(ts().unscaledTime);
}
float Time::fixedDeltaTime() {
    return ts().fixedDeltaTime;
}
void Time::setFixedDeltaTime(float seconds) {
    // Written as a negated test so that NaN, for which every comparison is false, is refused along
    // with zero and negatives.
    if (!(seconds > 0.0f)) {
        log::Error("fixedDeltaTime must be positive (got {}); unchanged", seconds);
        return;
    }
    ts().fixedDeltaTime = seconds;
}
float Time::fixedTime() {
    return static_cast<float>(ts().fixedTime);
}
float Time::timeScale() {
    return ts().timeScale;
}
void Time::setTimeScale(float scale) {
    // NaN also fails this comparison and is stored as 0, like a negative scale.
    if (!(scale >= 0.0f)) {
        log::Error("timeScale must be >= 0 (got {}); set to 0", scale);
        scale = 0.0f;
    }
    ts().timeScale = scale;
}
int Time::frameCount() {
    return static_cast<int>(ts().frameCount);
}
bool Time::inFixedTimeStep() {
    return ts().inFixedStep;
}

}  // namespace hp
