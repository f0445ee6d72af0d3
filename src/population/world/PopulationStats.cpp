/*
 * Measures how the citizens' genomes spread over eight classes and offers delayed calls as
 * coroutines. DiversityIndices::compute reads CitizenFactory's citizen list afresh on each call
 * and keeps no state, so Log and other callers can use it at any time. The Timer functions do
 * their waiting inside the returned sequence, so something has to run that sequence for the
 * callback to happen.
 */
#include "population/world/PopulationStats.h"

#include <cmath>
#include <sstream>

#include "platform/app/Log.h"
#include "platform/core/Reflect.h"
#include "platform/time/Time.h"
#include "population/agents/DNA.h"
#include "population/agents/GajoCitizen.h"
#include "population/world/CitizenFactory.h"

using namespace hp;

int Log::timeFrame = 0;

DiversityIndices DiversityIndices::compute() {
    DiversityIndices d;
    for (const auto& g : CitizenFactory::listaGajos)
        if (g && g->iEstado == GajoCitizen::GajoState::VIVO) ++d.alive;
    for (const auto& g : CitizenFactory::listaGajos) {
        if (!g || !g->blueprint) continue;
        const DNA& dna = *g->blueprint;
        // Three bits form an index from 0 to 7: bits 1, 0, 1 give 4 + 0 + 1 = 5.
        int cls = dna.bit(13) * 4 + dna.bit(14) * 2 + dna.bit(15);
        ++d.counts[static_cast<size_t>(cls)];
    }
    float sum = 0.0f;
    for (size_t k = 0; k < 8; ++k) {
        float p = static_cast<float>(d.counts[k]) / static_cast<float>(d.alive);
        float term = p * std::log(p);
        d.p[k] = p;
        // An empty class gives 0 times minus infinity, which is not a number; it counts as 0, the
        // limit of p ln p, so it cannot spoil the sum.
        d.term[k] = std::isfinite(term) ? term : 0.0f;
        sum += d.term[k];
    }
    d.shannon = -sum;
    // Two classes with half the citizens each give 0.693 / 2.079, about 0.33.
    d.evenness = d.shannon / 2.0794415f;
    return d;
}

void Log::Start() {
    log::Info("Começou o Log!" + Value(Time::realtimeSinceStartup()).toString());
}

void Log::calculaIndices() {
    DiversityIndices d = DiversityIndices::compute();
    std::ostringstream line;
    auto f = [](float v) { return Value(v).toString(); };
    line << f(Time::realtimeSinceStartup()) << "Evenness " << f(d.evenness) << " Shannon " << f(d.shannon)
         << " " << f(d.p[0]) << " " << f(d.term[0]) << " " << f(std::log(d.p[0]));
    log::Info(line.str());
}

Sequence Timer::Start(float duration, Action callback) {
    return Start(duration, false, std::move(callback));
}

Sequence Timer::Start(float duration, bool repeat, Action callback) {
    Action call = std::move(callback);
    // The wait comes before the call, so a repeating timer of 2 seconds first fires after 2
    // seconds, not at once.
    do {
        co_await WaitSeconds(duration);
        if (call) call();
    } while (repeat);
}

Sequence Timer::StartRealtime(float time, Action callback) {
    Action call = std::move(callback);
    float start = Time::realtimeSinceStartup();
    while (Time::realtimeSinceStartup() - start < time) co_await hp::NextFrame();
    if (call) call();
}

Sequence Timer::NextFrame(Action callback) {
    Action call = std::move(callback);
    co_await EndOfFrame();
    if (call) call();
}

HP_REFLECT(Log).staticField("timeFrame", &Log::timeFrame).op("calculaIndices", &Log::calculaIndices);
HP_REFLECT(TestaRotacaoPersonagem);
