/*
 * Turns genes into a citizen's metabolic settings and then runs its energy and connectedness step
 * by step. initialize must come first: it sets the chemical stocks, the thresholds and the
 * starting levels. Each performMetabolicFunctions call then ages the citizen, lowers both levels
 * at the day or night rate and at intervals turns chemicals into energy.
 */
#include "population/agents/Metabolism.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/time/Random.h"
#include "platform/time/Time.h"
#include "population/agents/DNA.h"

using namespace hp;

namespace {
// Reads genes as a binary number, lowest bit first: genes 1, 0, 1 from `start` give 1 + 4 = 5.
// Positions past the end and values other than 1 count as 0.
int bitsOf(const std::vector<int>& dna, int start, int count) {
    int v = 0;
    for (int k = 0; k < count; ++k) {
        size_t i = static_cast<size_t>(start + k);
        if (i < dna.size() && dna[i] == 1) v += 1 << k;
    }
    return v;
}
int bitOf(const std::vector<int>& dna, int i) {
    return bitsOf(dna, i, 1);
}
}  // namespace

void Metabolism::initialize(const std::vector<int>& dna) {
    blueprint = gameObject().GetComponent<DNA>();
    // -1 marks a chemical the citizen lacks; convertEnergy skips stocks that are not above zero.
    chemicals.assign(3, -1.0f);
    if (bitOf(dna, 10) == 1) chemicals[0] = static_cast<float>(Random::range(0, 200));
    if (bitOf(dna, 11) == 1) chemicals[1] = static_cast<float>(Random::range(0, 200));
    // The third chemical is also drawn when genes 10 and 11 are both 0, so at least one stock is
    // always drawn.
    if (bitOf(dna, 12) == 1 || (bitOf(dna, 10) == 0 && bitOf(dna, 11) == 0))
        chemicals[2] = static_cast<float>(Random::range(0, 200));
    int s = bitsOf(dna, 19, 3);
    // `s` is 0 to 7, and the truncated extra is below 1 for small values: with a draw from 0 to 1,
    // s = 2 stays 2 while s = 7 gives 7 to 9.
    day_night_cycle_duration = s + static_cast<int>(std::trunc(Random::value() * s / 3.0f));
    // Two genes give 0 to 3, so both thresholds are 15, 30, 45 or 60. They must be set before
    // energize and connectedize, which read them.
    gajoFomeEnergyThereshold = bitsOf(dna, 40, 2) * 15.0f + 15.0f;
    connectednessLevelForSuccessThreshold = bitsOf(dna, 13, 2) * 15.0f + 15.0f;
    energize();
    connectedize();
}

// Replaces the level with 0.8 t plus up to 50: for t = 60 that is 48 to 98, so a citizen can start
// below its own threshold.
void Metabolism::energize() {
    float t = gajoFomeEnergyThereshold;
    energy = t + Random::value() * 50.0f - t / 5.0f;
}

void Metabolism::connectedize() {
    float c = connectednessLevelForSuccessThreshold;
    connectedness = c + Random::value() * 50.0f - c / 5.0f;
}

void Metabolism::performMetabolicFunctions() {
    if (DNA* g = blueprint.get()) age += g->agingFactor;
    // Minutes of game time, halves to even: the swap repeats on every step within that minute.
    double minutes = std::nearbyint(Time::timeAsDouble() / 60.0);
    // With a duration of 2 the match lasts from 90 s to 150 s, since 1.5 and 2.5 both round to 2.
    if (static_cast<int>(minutes) == day_night_cycle_duration) day = !day;
    float rate = day ? metabolicRate_Day : metabolicRate_Night;
    connectedness -= decayUnitOfConnectedness * rate;
    energy -= decayUnitOfEnergy * rate;
    digestionTime -= 1.0f;
    // From 10 the counter needs eleven steps to fall below zero. While energy is 100 or more it
    // keeps falling, so conversion follows on the first step that finds energy under 100.
    if (digestionTime < 0.0f && energy < 100.0f) {
        digestionTime = 10.0f;
        energy += convertEnergy();
    }
}

// A stock pays only if something remains after the deduction. At a speed of 5, a stock of 12 pays
// 5, then 5 again, then drops from 2 to -3 and pays nothing.
float Metabolism::convertEnergy() {
    float sum = 0.0f;
    for (size_t i = 0; i < chemicals.size() && i < 3; ++i) {
        if (chemicals[i] > 0.0f) {
            chemicals[i] -= speedOfChemicalConversion;
            if (chemicals[i] > 0.0f) sum += speedOfChemicalConversion;
        }
    }
    return sum >= speedOfChemicalConversion ? sum : 0.0f;
}

// Without the blueprint, later steps no longer add to age, but the levels still decay.
void Metabolism::die() {
    blueprint.reset();
}

namespace {
float multiplierConnectednessValue = Metabolism::multiplierConnectedness;
float multiplierEnergyValue = Metabolism::multiplierEnergy;
}  // namespace

HP_REFLECT(Metabolism)
    .field("metabolicRate_Day", &Metabolism::metabolicRate_Day)
    .field("metabolicRate_Night", &Metabolism::metabolicRate_Night)
    .field("speedOfChemicalConversion", &Metabolism::speedOfChemicalConversion)
    .field("day_night_cycle_duration", &Metabolism::day_night_cycle_duration)
    .field("connectedness", &Metabolism::connectedness)
    .staticProperty("multiplierConnectedness", [] { return multiplierConnectednessValue; })
    .field("decayUnitOfConnectedness", &Metabolism::decayUnitOfConnectedness)
    .field("boostConnectednessWithEncounters", &Metabolism::boostConnectednessWithEncounters)
    .field("connectednessLevelForSuccessThreshold", &Metabolism::connectednessLevelForSuccessThreshold)
    .field("energy", &Metabolism::energy)
    .field("decayUnitOfEnergy", &Metabolism::decayUnitOfEnergy)
    .field("gajoFomeEnergyThereshold", &Metabolism::gajoFomeEnergyThereshold)
    .staticProperty("multiplierEnergy", [] { return multiplierEnergyValue; })
    .field("chemicals", &Metabolism::chemicals)
    .field("age", &Metabolism::age)
    .field("digestionTime", &Metabolism::digestionTime)
    .field("blueprint", &Metabolism::blueprint)
    .field("day", &Metabolism::day)
    .op("energize", &Metabolism::energize)
    .op("connectedize", &Metabolism::connectedize)
    .op("performMetabolicFunctions", &Metabolism::performMetabolicFunctions)
    .op("die", &Metabolism::die);
