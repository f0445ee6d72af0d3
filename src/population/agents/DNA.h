#pragma once
// DNA: the 42-bit genome of an agent. A group of bits reads as an unsigned number whose first
// (lowest-index) bit is the least significant. Layout: 0–1 aging, 2–3 introspection, 10–12 chemicals
// held (also the prey signature), 13–15 diet bits (13–14 also the connectedness gene), 19–21 sleep
// cycle, 22–27 P, 28–33 A, 34–39 D, 40–41 energy tolerance; 4–9 and 16–18 are drawn and not read.

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class DNA : public hp::Behaviour {
public:
    static inline int DNA_LENGHT = 42;               ///< genome length in bits
    std::vector<int> dna = std::vector<int>(42, 0);  ///< one entry per bit, 0 or 1
    float agingFactor = 0.0f;                        ///< age per metabolic step: bits 0–1 × 0.1
    float introspectionFactor = 0.0f;                ///< bits 2–3 × 0.1; not read

    /// With a parent genome (not null): takes it over and flips each bit, in index order, when a uniform
    /// draw in [0, 1] is below 0.1. Without: each bit, in index order, is 1 when a draw is above 0.5.
    /// Then sets `agingFactor` and `introspectionFactor`. A parent of the wrong length is used as given
    /// (its bits are mutated); positions missing from it read as 0.
    void initializeGType(const std::vector<int>* dnaMyParent);
    int getSleepCycle() const;           ///< bits 19–21, 0..7
    int getP() const;                    ///< bits 22–27, 0..63
    int getA() const;                    ///< bits 28–33, 0..63
    int getD() const;                    ///< bits 34–39, 0..63
    int getConnectedness() const;        ///< bits 13–14, 0..3
    int getEnergyTolerance() const;      ///< bits 40–41, 0..3
    hp::Vector3 getPersonality() const;  ///< (P / 63, A / 63, D / 63)
    /// Drops the bit array (the genome reads as empty afterwards).
    void die();

    /// Value of `count` bits from `start`, first bit least significant; missing bits read as 0.
    int bits(int start, int count) const;
    /// Bit `i` (0 when out of range).
    int bit(int i) const;
};
