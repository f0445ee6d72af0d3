/*
 * Answers who is near questions for a crowd from two uniform grids over x and z, one of citizens
 * for sensing and one of all awoken agents for placement and counting. forSensing() and
 * forPlacement() return the single shared index after rebuilding whatever its stored keys show to
 * be stale, so callers should fetch it through them before a query. Entries keep the position from
 * the build together with a list or registry slot. Queries check that slot before touching the
 * agent and read life and activity states live. noteCreated() lets newly created agents join the
 * agent grid without a rebuild.
 */
#include "population/world/CrowdIndex.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "population/agents/BehaviorAI.h"
#include "population/agents/DNA.h"
#include "population/agents/Gajo.h"
#include "population/agents/GajoCitizen.h"
#include "population/agents/InteractionHandler.h"
#include "population/world/CitizenFactory.h"

using namespace hp;

namespace {

bool finitePoint(const Vector3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// What FindObjectsOfType<Gajo>() would report of this agent now.
bool activeAgent(const Gajo& g) {
    return g.awoken() && !g.pendingDestroy() && g.gameObject().activeInHierarchy();
}

// A missing genome becomes a shared empty vector, so callers can hold a reference in both cases.
// The reference points into the DNA component and must not outlive it.
const std::vector<int>& genomeOf(const GajoCitizen& c) {
    static const std::vector<int> empty;
    DNA* d = c.blueprint.get();
    return d ? d->dna : empty;
}

CrowdIndex& instance() {
    static CrowdIndex index;
    return index;
}

}  // namespace

// Packs genes 10 to 15 into bits 0 to 5, so genes 10 and 13 set to 1 give 1 + 8 = 9. Genes past
// the end count as 0. A value other than 0 or 1 cannot be expressed in a bit, so it clears `exact`
// and scan() compares the full genomes instead.
DietCode DietCode::of(const std::vector<int>& g) {
    DietCode c;
    for (int k = 0; k < 6; ++k) {
        size_t i = static_cast<size_t>(10 + k);
        int v = i < g.size() ? g[i] : 0;
        if (v == 1)
            c.bits = static_cast<uint8_t>(c.bits | (1u << k));
        else if (v != 0)
            c.exact = false;
    }
    return c;
}

// ---- grid ----

template <class Entry>
int CrowdIndex::Grid<Entry>::cellX(float x) const {
    // Points off the grid go to the border cell. The limits are tested while the value is still a
    // float, because converting one too large for int is undefined; the negated test also sends
    // NaN to 0. With minX 0, cell 2 and nx 10, x = 5 gives 2, −3 gives 0 and 100 gives 9.
    float f = std::floor((x - minX) / cell);
    if (!(f > 0.0f)) return 0;
    return f >= static_cast<float>(nx - 1) ? nx - 1 : static_cast<int>(f);
}

template <class Entry>
int CrowdIndex::Grid<Entry>::cellZ(float z) const {
    float f = std::floor((z - minZ) / cell);
    if (!(f > 0.0f)) return 0;
    return f >= static_cast<float>(nz - 1) ? nz - 1 : static_cast<int>(f);
}

// Packs the entries cell by cell into one array, with start[c] to start[c + 1] as the range of
// cell c. Entries in cells 0, 2, 0 of three give starts 0, 2, 2, 3 and the order first, third,
// second. The caller's vector loses its non-finite entries.
template <class Entry>
void CrowdIndex::Grid<Entry>::build(std::vector<Entry>& items, float pad) {
    extra.clear();
    added = 0;
    outside = false;
    // Entries that are not finite can never be closer than anything: they are left out.
    items.erase(
        std::remove_if(items.begin(), items.end(), [](const Entry& e) { return !finitePoint(e.position); }),
        items.end());
    entries.clear();
    start.clear();
    built = items.size();
    if (items.empty()) {
        // Zero columns mark an empty grid; add() and scan() test for it before any cell
        // arithmetic.
        nx = nz = 0;
        return;
    }
    float maxX = items[0].position.x, maxZ = items[0].position.z;
    minX = maxX;
    minZ = maxZ;
    for (const Entry& e : items) {
        minX = std::min(minX, e.position.x);
        maxX = std::max(maxX, e.position.x);
        minZ = std::min(minZ, e.position.z);
        maxZ = std::max(maxZ, e.position.z);
    }
    minX -= pad;
    minZ -= pad;
    maxX += pad;
    maxZ += pad;
    // About four cells per entry at most, however far apart the agents are.
    cell = kCellSize;
    // Ten entries may use up to 104 cells. Each doubling of the cell size shrinks the product
    // until it fits, and it is computed in double so that a huge spread cannot overflow an
    // integer.
    double budget = 4.0 * static_cast<double>(items.size()) + 64.0;
    while ((std::floor((maxX - minX) / cell) + 1.0) * (std::floor((maxZ - minZ) / cell) + 1.0) > budget)
        cell *= 2.0f;
    nx = static_cast<int>(std::floor((maxX - minX) / cell)) + 1;
    nz = static_cast<int>(std::floor((maxZ - minZ) / cell)) + 1;
    size_t cells = static_cast<size_t>(nx) * static_cast<size_t>(nz);
    start.assign(cells + 1, 0);
    std::vector<uint32_t> cellOf(items.size());
    for (size_t k = 0; k < items.size(); ++k) {
        size_t c = static_cast<size_t>(cellZ(items[k].position.z)) * static_cast<size_t>(nx) +
                   static_cast<size_t>(cellX(items[k].position.x));
        cellOf[k] = static_cast<uint32_t>(c);
        // Counts go one place to the right, so the running sum below turns them directly into the
        // starts of the cells.
        ++start[c + 1];
    }
    for (size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
    entries.resize(items.size());
    // A separate write position per cell, because `start` must stay intact for the queries.
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    // A stable placement: each cell keeps the items' order.
    for (size_t k = 0; k < items.size(); ++k) entries[fill[cellOf[k]]++] = items[k];
}

template <class Entry>
void CrowdIndex::Grid<Entry>::add(const Entry& e) {
    if (!finitePoint(e.position)) return;
    if (nx == 0) {
        // There are no cells to put the entry in, so it is not stored; the flag makes
        // noteCreated() rebuild the grid.
        outside = true;
        return;
    }
    if (e.position.x < minX || e.position.z < minZ || e.position.x >= minX + static_cast<float>(nx) * cell ||
        e.position.z >= minZ + static_cast<float>(nz) * cell)
        outside = true;
    // The packed array cannot grow in the middle, so additions go into per-cell lists, allocated
    // at the first one. A point beyond the edge is still filed in the border cell but has raised
    // the flag.
    if (extra.empty()) extra.resize(static_cast<size_t>(nx) * static_cast<size_t>(nz));
    extra[static_cast<size_t>(cellZ(e.position.z)) * static_cast<size_t>(nx) +
          static_cast<size_t>(cellX(e.position.x))]
        .push_back(e);
    ++added;
}

// ---- keys and builds ----

CrowdIndex& CrowdIndex::forSensing() {
    CrowdIndex& ix = instance();
    Engine& e = Engine::current();
    // The stored pointers belong to the previous engine's objects, so everything is dropped, not
    // just marked stale.
    if (ix.engine_ != &e) {
        ix = CrowdIndex();
        ix.engine_ = &e;
    }
    // The citizen grid is trusted only within one frame. It also stores diet codes, and a genome
    // edited between frames need not show in the change count, the registry version or the list
    // size.
    bool current = ix.citizensBuilt_ && e.inFrame() && ix.citizenFrame_ == e.time().frameCount &&
                   ix.citizenChanges_ == Transform::changeCount() &&
                   ix.citizenRegistry_ == Gajo::registryVersion() &&
                   ix.citizenCount_ == CitizenFactory::listaGajos.size();
    if (!current) ix.buildCitizens();
    if (!ix.agentsCurrent()) ix.buildAgents();
    return ix;
}

CrowdIndex& CrowdIndex::forPlacement() {
    CrowdIndex& ix = instance();
    Engine& e = Engine::current();
    if (ix.engine_ != &e) {
        ix = CrowdIndex();
        ix.engine_ = &e;
    }
    // Only the agent grid is refreshed, so creating many agents in a row does not pay for the
    // citizen grid. There is no frame condition here: moves and registrations alone make this grid
    // stale.
    if (!ix.agentsCurrent()) ix.buildAgents();
    return ix;
}

bool CrowdIndex::agentsCurrent() const {
    return agentsBuilt_ && agentChanges_ == Transform::changeCount() &&
           agentRegistry_ == Gajo::registryVersion();
}

void CrowdIndex::noteCreated(uint64_t before) {
    CrowdIndex& ix = instance();
    // The note applies only if the grid was current just before the creation. Otherwise the old
    // keys stay, and the next query rebuilds.
    if (ix.engine_ != Engine::tryCurrent() || !ix.agentsBuilt_ || ix.agentChanges_ != before) return;
    const auto& reg = Gajo::registry();
    // Compaction moved the slots: start again.
    if (Gajo::registryCompactions() != ix.agentCompactions_ || reg.size() < ix.agentRegistrySize_) {
        ix.agentsBuilt_ = false;
        return;
    }
    // The old agents did not move; their entries stand (destroyed ones are skipped when visited).
    for (size_t k = ix.agentRegistrySize_; k < reg.size(); ++k)
        if (Gajo* g = reg[k]; g && g->awoken()) {
            // The entry joins both the list, which keeps registry order, and the grid, which
            // serves the radius queries.
            AgentEntry e{g->transform().position(), g, static_cast<uint32_t>(k)};
            ix.agentList_.push_back(e);
            ix.agents_.add(e);
        }
    // A grid outgrown by what was added is built again, with room to spare: few builds in all.
    if (ix.agents_.outside || ix.agents_.added > ix.agents_.built + 64) {
        // With 100 entries built, the 165th addition triggers this. buildAgents() sets the keys
        // itself, hence the return.
        ix.buildAgents();
        return;
    }
    // Moving the keys to the present makes agentsCurrent() true again. The citizen keys are
    // untouched, so forSensing() judges that grid separately.
    ix.agentRegistrySize_ = reg.size();
    ix.agentChanges_ = Transform::changeCount();
    ix.agentRegistry_ = Gajo::registryVersion();
}

// Lowers the flags and nothing more; the work is done by the next call that needs each grid.
void CrowdIndex::invalidate() {
    CrowdIndex& ix = instance();
    ix.citizensBuilt_ = false;
    ix.agentsBuilt_ = false;
}

void CrowdIndex::buildCitizens() {
    ++rebuilds_;
    const auto& list = CitizenFactory::listaGajos;
    std::vector<CitizenEntry> items;
    items.reserve(list.size());
    for (size_t k = 0; k < list.size(); ++k) {
        GajoCitizen* c = list[k].get();
        if (!c) continue;
        // The slot number k lets scan() recognise a replaced entry and settle ties. Dead citizens
        // are stored too, since the life state is checked at query time.
        items.push_back({c->position(), c, static_cast<uint32_t>(k), DietCode::of(genomeOf(*c))});
    }
    citizens_.build(items);
    citizensBuilt_ = true;
    citizenFrame_ = engine_->time().frameCount;
    citizenChanges_ = Transform::changeCount();
    citizenRegistry_ = Gajo::registryVersion();
    citizenCount_ = list.size();
}

void CrowdIndex::buildAgents() {
    const auto& reg = Gajo::registry();
    agentList_.clear();
    agentList_.reserve(reg.size());
    for (size_t k = 0; k < reg.size(); ++k) {
        Gajo* g = reg[k];
        if (!g || !g->awoken()) continue;
        agentList_.push_back({g->transform().position(), g, static_cast<uint32_t>(k)});
    }
    // build() removes and reorders entries, so it gets a copy; lastCitizenOutside() relies on
    // agentList_ staying in registry order.
    std::vector<AgentEntry> items = agentList_;
    // Room around the agents for those the factory adds before the next build.
    float pad = 0.0f;
    if (!items.empty()) {
        float lo = items[0].position.x, hi = lo;
        for (const AgentEntry& e : items)
            if (finitePoint(e.position)) {
                lo = std::min(lo, std::min(e.position.x, e.position.z));
                hi = std::max(hi, std::max(e.position.x, e.position.z));
            }
        // Half the common span of x and z, at least 32: coordinates from −50 to 150 give 100, from
        // 0 to 20 give 32.
        pad = std::max(32.0f, 0.5f * (hi - lo));
    }
    agents_.build(items, pad);
    agentsBuilt_ = true;
    agentCompactions_ = Gajo::registryCompactions();
    agentRegistrySize_ = reg.size();
    agentChanges_ = Transform::changeCount();
    agentRegistry_ = Gajo::registryVersion();
}

// ---- queries ----

CrowdIndex::ScanResult CrowdIndex::scan(const GajoCitizen& owner, DietCode mine,
                                        const std::vector<int>& mineRaw) const {
    ScanResult r;
    const Grid<CitizenEntry>& g = citizens_;
    if (g.nx == 0) return r;
    const Vector3 here = owner.position();
    const float interactRange = owner.hitDistance + 1.0f;
    // The search must cover the wider of the two counting ranges, even after the nearest prey and
    // mate are settled.
    const float countRange = std::max(interactRange, owner.proxemia);
    uint32_t preyOrder = UINT32_MAX, mateOrder = UINT32_MAX;

    auto visit = [&](const CitizenEntry& e) {
        GajoCitizen* c = e.citizen;
        // The list slot may have been emptied since the build, and life states change at any time.
        const auto& slot = CitizenFactory::listaGajos[e.order];
        // The slot is compared first, so a citizen that is gone is never read through its old
        // pointer. The owner is excluded by id.
        if (slot.get() != c || c->id == owner.id || c->iEstado != GajoCitizen::GajoState::VIVO) return;
        float d = Distance(here, e.position);
        InteractionHandler* h = c->handler();
        bool busy = h && h->isInteracting;
        // A citizen already interacting cannot be chosen as prey or mate, but still counts in the
        // two totals below.
        if (!busy) {
            bool exact = mine.exact && e.diet.exact;
            if ((d < r.preyDistance || (d == r.preyDistance && e.order < preyOrder)) && d < 999999.0f &&
                (exact ? DietCode::prey(mine, e.diet) : BehaviorAI::matchesAsPrey(mineRaw, genomeOf(*c)))) {
                r.prey = c;
                r.preyDistance = d;
                preyOrder = e.order;
            }
            if ((d < r.mateDistance || (d == r.mateDistance && e.order < mateOrder)) && d < 999999.0f &&
                (exact ? DietCode::mate(mine, e.diet) : BehaviorAI::matchesAsMate(mineRaw, genomeOf(*c)))) {
                r.mate = c;
                r.mateDistance = d;
                mateOrder = e.order;
            }
        }
        if (d < interactRange) ++r.interacting;
        if (d < owner.proxemia) ++r.neighbours;
    };

    // Rings of cells around the owner's cell, outward, until nothing beyond can be closer than what
    // was found (or within the counting ranges). Ties are settled by list order, so the order in
    // which cells are visited does not matter.
    const int cx = g.cellX(here.x), cz = g.cellZ(here.z);
    // The ring that reaches the farthest edge: cx = 2 in 10 columns needs 7.
    const int maxRing = std::max(std::max(cx, g.nx - 1 - cx), std::max(cz, g.nz - 1 - cz));
    auto cellVisit = [&](int x, int z) {
        if (x < 0 || z < 0 || x >= g.nx || z >= g.nz) return;
        size_t c = static_cast<size_t>(z) * static_cast<size_t>(g.nx) + static_cast<size_t>(x);
        for (uint32_t k = g.start[c]; k < g.start[c + 1]; ++k) visit(g.entries[k]);
    };
    auto beyond = [](float best, float reach) {
        // Margin for the rounding of the distances.
        return reach > best * 1.0001f + 1e-3f;
    };
    for (int ring = 0; ring <= maxRing; ++ring) {
        if (ring == 0) {
            cellVisit(cx, cz);
        } else {
            for (int x = cx - ring; x <= cx + ring; ++x) {
                cellVisit(x, cz - ring);
                cellVisit(x, cz + ring);
            }
            // The corners were visited with the rows above, so the columns leave them out; a cell
            // visited twice would count its citizens twice.
            for (int z = cz - ring + 1; z <= cz + ring - 1; ++z) {
                cellVisit(cx - ring, z);
                cellVisit(cx + ring, z);
            }
        }
        // Horizontal distance from the owner to the nearest point outside the searched square (the
        // outer cells are unbounded: the owner's clamped cell may lie off the grid).
        float left = here.x - (g.minX + static_cast<float>(cx - ring) * g.cell);
        // With minX 0, cell 4, cx 2 and x = 9, ring 1 covers 4 to 16, which leaves 5 to the left
        // and 7 to the right.
        float right = (g.minX + static_cast<float>(cx + ring + 1) * g.cell) - here.x;
        float down = here.z - (g.minZ + static_cast<float>(cz - ring) * g.cell);
        float up = (g.minZ + static_cast<float>(cz + ring + 1) * g.cell) - here.z;
        if (cx - ring <= 0) left = INFINITY;
        if (cx + ring >= g.nx - 1) right = INFINITY;
        if (cz - ring <= 0) down = INFINITY;
        if (cz + ring >= g.nz - 1) up = INFINITY;
        // A horizontal gap is never longer than the full distance, so whatever lies outside is at
        // least this far away. The loop stops once that exceeds prey, mate and counting range
        // alike: a best distance of 4 needs a reach above 4.0014.
        float reach = std::min(std::min(left, right), std::min(down, up));
        if (beyond(r.preyDistance, reach) && beyond(r.mateDistance, reach) && beyond(countRange, reach))
            break;
    }
    return r;
}

int CrowdIndex::countAgentsNear(const Vector3& p, float radius, int layer) const {
    int n = 0;
    agents_.forSquare(p, radius, [&](const AgentEntry& e) {
        const auto& reg = Gajo::registry();
        // The pointer is followed only if its registry slot still holds it; a destroyed agent
        // would otherwise be read.
        if (e.order >= reg.size() || reg[e.order] != e.agent) return;
        const Gajo& g = *e.agent;
        if (!activeAgent(g) || g.gameObject().layer() != layer) return;
        if (Distance(e.position, p) < radius) ++n;
    });
    return n;
}

int CrowdIndex::countPopulationNear(const Vector3& p, float radius, bool drawLines) const {
    int n = 0;
    agents_.forSquare(p, radius, [&](const AgentEntry& e) {
        const auto& reg = Gajo::registry();
        if (e.order >= reg.size() || reg[e.order] != e.agent || !activeAgent(*e.agent)) return;
        // The square only preselects; this strict test on the full distance decides, so an agent
        // exactly at the radius is not counted.
        if (Distance(e.position, p) < radius) {
            ++n;
            if (drawLines) debug::DrawLine(p, e.position, Vector4(1, 0, 0, 1));
        }
    });
    return n;
}

GajoCitizen* CrowdIndex::lastCitizenOutside(const Vector3& p, float radius, int layer, bool mate,
                                            const std::vector<int>& mine) const {
    const auto& reg = Gajo::registry();
    // Goes from the highest registry slot down and returns the first match. The target lies
    // outside the radius, where the grid would not narrow the search, so the plain list is walked.
    for (auto it = agentList_.rbegin(); it != agentList_.rend(); ++it) {
        if (it->order >= reg.size() || reg[it->order] != it->agent) continue;
        // The registry also holds agents that are not citizens; the cast drops them.
        auto* c = dynamic_cast<GajoCitizen*>(it->agent);
        if (!c || !activeAgent(*c) || c->gameObject().layer() != layer) continue;
        if (Distance(it->position, p) < radius) continue;
        const std::vector<int>& theirs = genomeOf(*c);
        if (mate ? BehaviorAI::matchesAsMate(mine, theirs) : BehaviorAI::matchesAsPrey(mine, theirs))
            return c;
    }
    return nullptr;
}
