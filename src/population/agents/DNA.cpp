/*
 * Stores an agent's genome as a vector of bits and decodes groups of bits into small numbers.
 * initializeGType fills the vector, either by mutating a copy of a parent or by random draws, and
 * then computes the two factors once. The getters decode the vector anew on every call, so they
 * follow later changes to dna while the stored factors do not.
 */
#include "population/agents/DNA.h"

#include "platform/core/Reflect.h"
#include "platform/time/Random.h"

using namespace hp;

void DNA::initializeGType(const std::vector<int>* dnaMyParent) {
    if (dnaMyParent) {
        // The successor takes over its predecessor's genome and mutates it bit by bit.
        dna = *dnaMyParent;
        for (int& b : dna)
            if (Random::value() < 0.1f) b = (b == 0) ? 1 : 0;
    } else {
        // Drawn in the groups (0,2) (2,2) (4,3) (7,3) (10,3) (13,2) (15,3) (18,1) (19,3) (22,6)
        // (28,6) (34,6) (40,2): together they are bits 0..41 in index order.
        dna.assign(DNA_LENGHT, 0);
        for (int& b : dna) b = Random::value() > 0.5f ? 1 : 0;
    }
    // Two bits give 0 to 3, so each factor is 0, 0.1, 0.2 or 0.3.
    agingFactor = bits(0, 2) * 0.1f;
    introspectionFactor = bits(2, 2) * 0.1f;
}

int DNA::bit(int i) const {
    return (i >= 0 && static_cast<size_t>(i) < dna.size() && dna[i] == 1) ? 1 : 0;
}

int DNA::bits(int start, int count) const {
    int v = 0;
    // Bit k of the group weighs 2^k: the bits 1, 0, 1 read as 1 + 0 + 4 = 5, and six set bits give
    // 63, the divisor in getPersonality.
    for (int k = 0; k < count; ++k) v += bit(start + k) << k;
    return v;
}

int DNA::getSleepCycle() const {
    return bits(19, 3);
}
int DNA::getP() const {
    return bits(22, 6);
}
int DNA::getA() const {
    return bits(28, 6);
}
int DNA::getD() const {
    return bits(34, 6);
}
int DNA::getConnectedness() const {
    return bits(13, 2);
}
int DNA::getEnergyTolerance() const {
    return bits(40, 2);
}
Vector3 DNA::getPersonality() const {
    return Vector3(getP() / 63.0f, getA() / 63.0f, getD() / 63.0f);
}

void DNA::die() {
    dna.clear();
}

HP_REFLECT(DNA)
    .staticField("DNA_LENGHT", &DNA::DNA_LENGHT)
    .field("dna", &DNA::dna)
    .field("agingFactor", &DNA::agingFactor)
    .field("introspectionFactor", &DNA::introspectionFactor)
    .op("getSleepCycle", &DNA::getSleepCycle)
    .op("getP", &DNA::getP)
    .op("getA", &DNA::getA)
    .op("getD", &DNA::getD)
    .op("getConnectedness", &DNA::getConnectedness)
    .op("getEnergyTolerance", &DNA::getEnergyTolerance)
    .op("getPersonality", &DNA::getPersonality)
    .op("die", &DNA::die);
