#pragma once
// CrowdIndex: the population's positions in uniform grids, so that sensing, crowding counts and
// placement look at the agents near a point instead of at every agent.
//
// The grids are a snapshot: built from the factory's citizen list (in list order) and from every agent
// component (in creation order), and built again whenever something may have changed since: a new
// frame, any transform change anywhere (Transform::changeCount), an agent created, awoken or destroyed,
// the citizen list grown or shrunk; between frames the citizen grid is rebuilt on every use, because
// tests and tools edit genomes then. What can change without any of these (life states, interaction
// flags, layers, activation, removal from the list) is read from the agent itself when a cell entry is
// visited. A query answers exactly what the scan over the whole list would: the same entry, with the
// earlier entry winning at equal distance.

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

class Gajo;
class GajoCitizen;

namespace hp {
class Engine;
}

/// The six genome positions that sensing compares: bit 0..2 = positions 10..12 (chemicals, the prey
/// signature), bit 3..5 = positions 13..15 (diet). `exact` is false when one of those positions holds
/// something other than 0 or 1; the comparison then falls back to the stored values.
struct DietCode {
    uint8_t bits = 0;
    bool exact = true;

    static DietCode of(const std::vector<int>& genome);
    /// Owner o eats g: o[13] = g[10] or o[14] = g[11] or o[15] = g[12].
    static bool prey(DietCode o, DietCode g) { return ((~((o.bits >> 3) ^ g.bits)) & 7u) != 0; }
    /// At least two of o[13..15] = g[13..15].
    static bool mate(DietCode o, DietCode g) {
        unsigned same = (~(o.bits ^ g.bits) >> 3) & 7u;
        return (same & 1u) + ((same >> 1) & 1u) + ((same >> 2) & 1u) >= 2;
    }
};

class CrowdIndex {
public:
    /// Side of a grid cell in metres.
    static constexpr float kCellSize = 4.0f;

    struct CitizenEntry {
        hp::Vector3 position;
        GajoCitizen* citizen;
        uint32_t order;  ///< index in CitizenFactory::listaGajos
        DietCode diet;
    };
    struct AgentEntry {
        hp::Vector3 position;
        Gajo* agent;
        uint32_t order;  ///< index in Gajo::registry()
    };

    /// What the sensing step of one citizen needs (see BehaviorAI::scanNeighbourhood).
    struct ScanResult {
        GajoCitizen* prey = nullptr;
        float preyDistance = 999999.0f;
        GajoCitizen* mate = nullptr;
        float mateDistance = 999999.0f;
        int interacting = 0;  ///< live others closer than hitDistance + 1
        int neighbours = 0;   ///< live others closer than proxemia
    };

    /// The index of the current engine, brought up to date for sensing.
    static CrowdIndex& forSensing();
    /// The index of the current engine with its agent grid up to date (placement needs no genomes).
    static CrowdIndex& forPlacement();
    /// Adds the agents constructed since the last build to the agent grid, when the grid was up to date
    /// just before they were made (`before` = Transform::changeCount() then) and creating them moved
    /// nothing else. Lets the factory create many agents between frames without a rebuild each.
    static void noteCreated(uint64_t before);
    /// Forgets both grids (the next use rebuilds them).
    static void invalidate();

    /// Sensing scan of `owner` over the live citizens (VIVO, not `owner` by id): the closest prey and
    /// the closest mate that are not interacting, and the two neighbour counts.
    ScanResult scan(const GajoCitizen& owner, DietCode mine, const std::vector<int>& mineRaw) const;
    /// Agents on `layer`, active and not being destroyed, strictly closer than `radius` to `p`.
    int countAgentsNear(const hp::Vector3& p, float radius, int layer) const;
    /// The last citizen in creation order that is active, on `layer`, not closer than `radius` to `p`
    /// and accepted by `match` (mate: true, prey: false) against `mine`; nullptr when none.
    GajoCitizen* lastCitizenOutside(const hp::Vector3& p, float radius, int layer, bool mate,
                                    const std::vector<int>& mine) const;
    /// Active agents (any layer, not being destroyed) strictly closer than `radius` to `p`; with
    /// `drawLines` a red debug line goes from `p` to each of them.
    int countPopulationNear(const hp::Vector3& p, float radius, bool drawLines) const;

    size_t rebuilds() const { return rebuilds_; }

private:
    template <class Entry>
    struct Grid {
        float minX = 0.0f, minZ = 0.0f;
        float cell = kCellSize;  // grown when the agents spread too far for kCellSize
        int nx = 0, nz = 0;
        std::vector<uint32_t> start;  // nx * nz + 1 offsets into entries
        std::vector<Entry> entries;   // by cell, each cell in list order
        // Entries added after the build, by cell (empty until the first add).
        std::vector<std::vector<Entry>> extra;
        size_t built = 0, added = 0;
        bool outside = false;  // an added entry lies beyond the bounds (it sits in an edge cell)

        /// `pad` metres of room are left around the entries for later adds.
        void build(std::vector<Entry>& items, float pad = 0.0f);
        void add(const Entry& e);
        int cellX(float x) const;
        int cellZ(float z) const;
        /// Calls fn(entry) for every entry of the cells overlapping the square around p.
        template <class Fn>
        void forSquare(const hp::Vector3& p, float half, Fn&& fn) const;
    };

    void buildCitizens();
    void buildAgents();
    bool agentsCurrent() const;

    hp::Engine* engine_ = nullptr;
    // Citizen grid key.
    bool citizensBuilt_ = false;
    uint64_t citizenFrame_ = 0, citizenChanges_ = 0, citizenRegistry_ = 0;
    size_t citizenCount_ = 0;
    Grid<CitizenEntry> citizens_;
    // Agent grid key.
    bool agentsBuilt_ = false;
    uint64_t agentChanges_ = 0, agentRegistry_ = 0, agentCompactions_ = 0;
    size_t agentRegistrySize_ = 0;
    Grid<AgentEntry> agents_;
    std::vector<AgentEntry> agentList_;  // registry order (for the search from the end)
    size_t rebuilds_ = 0;
};

// ---- template members ----

template <class Entry>
template <class Fn>
void CrowdIndex::Grid<Entry>::forSquare(const hp::Vector3& p, float half, Fn&& fn) const {
    if (nx == 0 || nz == 0) return;
    int x0 = cellX(p.x - half), x1 = cellX(p.x + half);
    int z0 = cellZ(p.z - half), z1 = cellZ(p.z + half);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            size_t c = static_cast<size_t>(z) * static_cast<size_t>(nx) + static_cast<size_t>(x);
            for (uint32_t k = start[c]; k < start[c + 1]; ++k) fn(entries[k]);
            if (!extra.empty())
                for (const Entry& e : extra[c]) fn(e);
        }
}
