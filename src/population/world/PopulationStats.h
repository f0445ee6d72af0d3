#pragma once
// Diagnostics of the population world: the log component that announces itself and measures the
// citizens' genetic diversity (Shannon and evenness indices over the eight classes of genome bits
// 13..15), the timing utility for delayed and repeated calls, and the numbers behind them.

#include <array>
#include <functional>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/time/Sequence.h"

/// The diversity of the citizens' genomes as calculaIndices computes it.
struct DiversityIndices {
    int alive = 0;                ///< N: citizens that exist and are VIVO (the denominator)
    std::array<int, 8> counts{};  ///< citizens with a genome per class (bit 13 most significant)
    std::array<float, 8> p{};     ///< count / N
    std::array<float, 8> term{};  ///< p × ln p in single precision; 0 when not finite
    float shannon = 0.0f;         ///< S = −Σ term
    float evenness = 0.0f;        ///< S / 2.0794415 (ln 8)

    /// Computes the indices from CitizenFactory::listaGajos.
    static DiversityIndices compute();
};

/// Editor aid kept as an empty component.
class TestaRotacaoPersonagem : public hp::Behaviour {};

/// The object's component of type T, added when it has none.
template <class T>
T& GetOrAddComponent(hp::GameObject& o) {
    if (T* t = o.GetComponent<T>()) return *t;
    return o.AddComponent<T>();
}

/// Announces itself and computes the diversity indices on request (calculaIndices; the sandbox's status
/// lines compute the same numbers every 10 simulated seconds).
class Log : public hp::Behaviour {
public:
    static int timeFrame;  ///< no use

    /// Logs "Começou o Log!" followed by the seconds since start-up.
    void Start() override;
    /// Computes the diversity indices and logs them in one line:
    /// time, "Evenness ", E, " Shannon ", S, " ", p000, " ", term000, " ", ln p000.
    void calculaIndices();
};

/// Timed calls. Each operation returns a sequence for the caller to start on a component; an empty
/// callback is allowed (nothing is called).
class Timer {
public:
    using Action = std::function<void()>;
    /// Waits `duration` scaled seconds, then calls `callback` once.
    static hp::Sequence Start(float duration, Action callback);
    /// As Start; with `repeat` it waits and calls again for ever.
    static hp::Sequence Start(float duration, bool repeat, Action callback);
    /// Calls `callback` once `time` real seconds have passed (checked once per frame).
    static hp::Sequence StartRealtime(float time, Action callback);
    /// Calls `callback` at the end of the current frame.
    static hp::Sequence NextFrame(Action callback);
};
