#pragma once
// Metabolism: energy, connectedness, chemicals and the day/night flag of a citizen. One metabolic step
// runs per behaviour step of a live citizen.

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

class DNA;

class Metabolism : public hp::Behaviour {
public:
    float metabolicRate_Day = 5.151f;          ///< decay multiplier by day
    float metabolicRate_Night = 1.151f;        ///< decay multiplier by night
    float speedOfChemicalConversion = 5.151f;  ///< units of each chemical converted per digestion
    int day_night_cycle_duration = 0;          ///< minute count at which day and night swap
    float connectedness = 0.0f;                ///< social satisfaction
    static constexpr float multiplierConnectedness = 15.0f;      ///< declared; the formulas use 15
    float decayUnitOfConnectedness = 0.1f;                       ///< lost per step, × the metabolic rate
    float boostConnectednessWithEncounters = 5.0f;               ///< gained per encounter
    float connectednessLevelForSuccessThreshold = 0.0f;          ///< below this the citizen is in heat
    float energy = 0.0f;                                         ///< below 0 the citizen turns zombie
    float decayUnitOfEnergy = 0.1f;                              ///< lost per step, × the metabolic rate
    float gajoFomeEnergyThereshold = 0.0f;                       ///< below this the citizen is hungry
    static constexpr float multiplierEnergy = 15.0f;             ///< declared; the formulas use 15
    std::vector<float> chemicals = std::vector<float>(3, 0.0f);  ///< stocks 0..2; −1 = not held
    float age = 0.0f;                                            ///< grows by the aging factor per step
    float digestionTime = 10.0f;                                 ///< steps left before the next digestion
    hp::Ref<DNA> blueprint;                                      ///< the genome of the same object
    bool day = true;                                             ///< day (true) or night

    /// Set-up at birth and rebirth from the genome bits `dna` (chemicals held, sleep cycle, thresholds,
    /// initial energy and connectedness). Age, digestion time and the day flag keep their values.
    void initialize(const std::vector<int>& dna);
    /// energy = T + r × 50 − T / 5 with T the hunger threshold.
    void energize();
    /// connectedness = C + r × 50 − C / 5 with C the connectedness threshold.
    void connectedize();
    /// One metabolic step: aging, the day/night swap in the cycle's minute, decay, digestion.
    void performMetabolicFunctions();
    /// Converts up to `speedOfChemicalConversion` of each held chemical; returns the sum when it is at
    /// least that speed, else 0.
    float convertEnergy();
    /// Drops the genome reference.
    void die();
};
