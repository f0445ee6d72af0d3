#pragma once
// The one random generator of the game (xorshift128), seedable for repeatable runs.

#include <cstdint>

#include "platform/core/Math.h"

namespace hp {

class Random {
public:
    /// Restarts the sequence from `seed`.
    static void InitState(uint32_t seed);
    /// Uniform in [0, 1], both ends included.
    static float value();
    /// Uniform integer in [a, b): b is excluded; a when a == b; in (b, a] when b < a.
    static int range(int a, int b);
    /// Uniform real in [a, b], both ends included.
    static float range(float a, float b);
    /// Uniform point in the unit ball / disc, and on the unit sphere.
    static Vector3 insideUnitSphere();
    static Vector2 insideUnitCircle();
    static Vector3 onUnitSphere();
    /// Next raw 32-bit output.
    static uint32_t next();

    struct State {
        uint32_t x, y, z, w;
    };
    static State state();
    static void setState(const State& s);
};

}  // namespace hp
