/*
 * Produces random integers, reals and points from one shared 128-bit state. The other draws all go
 * through next, so an extra call anywhere shifts the results that follow.
 */
#include "platform/time/Random.h"

#include <cmath>

namespace hp {

namespace {
// The four words must not all be zero, or next would return zero for good. InitState cannot cause
// that: seed 0 makes y equal 1.
Random::State g_state{123456789u, 362436069u, 521288629u, 88675123u};
}

void Random::InitState(uint32_t seed) {
    // Spread one seed over the four words (Knuth's multiplier), as is customary for xorshift128.
    g_state.x = seed;
    g_state.y = g_state.x * 1812433253u + 1u;
    g_state.z = g_state.y * 1812433253u + 1u;
    g_state.w = g_state.z * 1812433253u + 1u;
}

uint32_t Random::next() {
    uint32_t t = g_state.x ^ (g_state.x << 11);
    g_state.x = g_state.y;
    g_state.y = g_state.z;
    g_state.z = g_state.w;
    g_state.w = g_state.w ^ (g_state.w >> 19) ^ t ^ (t >> 8);
    return g_state.w;
}

float Random::value() {
    // 23 bits mapped onto [0, 1] so that both ends can occur.
    return static_cast<float>(next() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

// The span is taken in 64 bits because b - a can overflow int. With a draw of 7, range(2, 5) gives
// 2 + 7 % 3 = 3 and range(5, 2) gives 4. Equal bounds return without a draw.
int Random::range(int a, int b) {
    if (a == b) return a;
    if (a < b) {
        uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(b) - a);
        return static_cast<int>(a + static_cast<int64_t>(next() % span));
    }
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(a) - b);
    return static_cast<int>(a - static_cast<int64_t>(next() % span));
}

float Random::range(float a, float b) {
    return a + (b - a) * value();
}

Vector3 Random::insideUnitSphere() {
    for (;;) {
        Vector3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        Vector2 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        Vector3 p = insideUnitSphere();
        float m = glm::length(p);
        // Points near the centre are redrawn, as dividing by a tiny length would be inexact or
        // impossible.
        if (m > 1e-4f) return p / m;
    }
}

Random::State Random::state() {
    return g_state;
}
void Random::setState(const State& s) {
    g_state = s;
}

}  // namespace hp
