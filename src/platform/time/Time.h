#pragma once
// Time facade over the current engine's clock. All values are seconds.

#include <cstdint>

namespace hp {

class Time {
public:
    /// Scaled seconds of this frame (the fixed step inside FixedUpdate).
    static float deltaTime();
    /// Real seconds of this frame.
    static float unscaledDeltaTime();
    /// Scaled seconds since start (the fixed-step time inside FixedUpdate).
    static float time();
    static double timeAsDouble();
    /// Real seconds since start, as the frames count them (the fixed clock in headless runs).
    static float unscaledTime();
    static float realtimeSinceStartup();
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float seconds);
    static float fixedTime();
    /// Multiplier of game time; any value >= 0 (negative values are clamped to 0 with a log line).
    static float timeScale();
    static void setTimeScale(float scale);
    /// Frames begun since start (1 during the first frame).
    static int frameCount();
    static bool inFixedTimeStep();
};

}  // namespace hp
