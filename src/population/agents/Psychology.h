#pragma once
// Psychology: personality (from the genome), mood and emotion of a citizen; owned by its behaviour
// loop. x, y, z follow the genome's P, A, D; mood.y is the arousal the animation controller receives.

#include "platform/core/Math.h"

class Psychology {
public:
    hp::Vector3 personality{0.0f};
    hp::Vector3 mood{0.0f};
    hp::Vector3 emotion{0.0f};

    /// Zero personality; mood and emotion drawn (see init_Mood_Emotion).
    Psychology();
    /// mood x, y, z then emotion x, y, z, each uniform in [0, 1], in that order.
    void init_Mood_Emotion();
    /// Does nothing.
    void die() {}
};
