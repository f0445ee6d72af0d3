#pragma once
// A uniform grid of axis-aligned boxes over the ground plane (x, z), internal to platform/physics: the
// query side of the physics world keeps one box per collider here so that a short ray, sweep or
// overlap looks at the few boxes around it instead of walking a tree of every collider.
//
// Each cell lists the boxes that cover it, with a copy of the box and of what a query filters on (the
// collider, its object, whose layer it reads, and its serial), so a query reads one contiguous list per
// cell, follows no pointer for a box that does not overlap its own and only those for one it filters out. A
// box that covers a cell is reported by a query once, from the first cell (lowest x, then z) that the box and
// the query share; no per-query marks are written, so any number of threads may query while nobody edits the
// grid. Boxes spanning more than kMaxItemCells cells (terrain, floors) live in one list every query reads.
// Cells are hashed into a table that grows with the number of boxes; cells that share a bucket only
// cost the box tests of their neighbours.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hp {

class Collider;
class GameObject;

class QueryGrid {
public:
    static constexpr uint32_t kNone = ~uint32_t(0);
    /// Larger boxes go to the list every query reads.
    static constexpr int64_t kMaxItemCells = 64;
    /// Queries over more cells than this are refused (the caller searches otherwise).
    static constexpr int64_t kMaxQueryCells = 36;

    struct Box {
        float lo[3];
        float hi[3];
    };
    /// What a box stands for.
    struct Key {
        void* payload = nullptr;
        const GameObject* object = nullptr;
        const Collider* collider = nullptr;
        uint64_t serial = 0;
    };

    explicit QueryGrid(float cellSize = 2.0f);

    /// Adds a box for `key` (payloads are distinct); returns its handle.
    uint32_t insert(const Key& key, const Box& box);
    /// Moves the box of `handle`.
    void update(uint32_t handle, const Box& box);
    void erase(uint32_t handle);
    size_t size() const { return live_; }

    /// Calls f(key) once for every box that overlaps `box` (bounds inclusive) until f returns false.
    /// Returns false, without calling f, when `box` covers more than kMaxQueryCells cells or is not finite.
    template <class F>
    bool query(const Box& box, F&& f) const;

private:
    struct Slot {
        Box box;
        Key key;
    };
    struct Item {
        Box box;
        Key key;
        int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;  // covered cells; empty range when huge
        bool huge = false;
        bool live = false;
    };

    int32_t cellOf(float v) const;
    bool rangeOf(const Box& b, int32_t& x0, int32_t& z0, int32_t& x1, int32_t& z1) const;
    size_t bucketOf(int32_t x, int32_t z) const;
    void link(uint32_t handle);
    void unlink(uint32_t handle);
    void grow();

    float inverse_;
    std::vector<Item> items_;
    std::vector<uint32_t> free_;
    size_t live_ = 0;
    std::vector<std::vector<Slot>> buckets_;
    size_t mask_ = 0;
    std::vector<Slot> huge_;
};

inline bool overlaps(const QueryGrid::Box& a, const QueryGrid::Box& b) {
    return a.lo[0] <= b.hi[0] && a.hi[0] >= b.lo[0] && a.lo[1] <= b.hi[1] && a.hi[1] >= b.lo[1] &&
           a.lo[2] <= b.hi[2] && a.hi[2] >= b.lo[2];
}

template <class F>
bool QueryGrid::query(const Box& box, F&& f) const {
    int32_t x0, z0, x1, z1;
    if (!rangeOf(box, x0, z0, x1, z1)) return false;
    if (int64_t(x1 - x0 + 1) * int64_t(z1 - z0 + 1) > kMaxQueryCells) return false;
    for (const Slot& s : huge_)
        if (overlaps(s.box, box) && !f(s.key)) return true;
    if (live_ == huge_.size()) return true;
    for (int32_t x = x0; x <= x1; ++x) {
        for (int32_t z = z0; z <= z1; ++z) {
            for (const Slot& s : buckets_[bucketOf(x, z)]) {
                if (!overlaps(s.box, box)) continue;
                // Reported from the first cell the box and the query share (a bucket may also hold
                // boxes of other cells hashed there; those are not in this cell).
                int32_t fx = cellOf(s.box.lo[0]), fz = cellOf(s.box.lo[2]);
                if ((fx < x0 ? x0 : fx) != x || (fz < z0 ? z0 : fz) != z) continue;
                if (!f(s.key)) return true;
            }
        }
    }
    return true;
}

}  // namespace hp
