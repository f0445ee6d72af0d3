/*
 * Boxes are filed by the x/z cells they cover, in a hashed table of buckets whose slots hold
 * copies of the box and key. Insert and update compute the cell range and link the box into its
 * buckets; boxes covering too many cells, or with unusable bounds, go to one shared list instead.
 * Each item remembers the range it was linked under, and unlinking walks that stored range, so it
 * must run before the range is replaced.
 */
#include "platform/physics/QueryGrid.h"

#include <algorithm>
#include <cmath>

namespace hp {

QueryGrid::QueryGrid(float cellSize) : inverse_(1.0f / cellSize) {
    // The bucket count stays a power of two, since mask_ picks a bucket by keeping the low bits.
    buckets_.resize(1024);
    mask_ = buckets_.size() - 1;
}

int32_t QueryGrid::cellOf(float v) const {
    // Floor keeps negative cells distinct: with 2-unit cells, -0.5 falls in cell -1, where
    // truncation would give 0.
    float c = std::floor(v * inverse_);
    // The clamp keeps the cast defined and lets x1 - x0 + 1, at most 2000000001, fit in int32_t.
    return static_cast<int32_t>(std::clamp(c, -1e9f, 1e9f));
}

bool QueryGrid::rangeOf(const Box& b, int32_t& x0, int32_t& z0, int32_t& x1, int32_t& z1) const {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(b.lo[i]) || !std::isfinite(b.hi[i]) || !(b.lo[i] <= b.hi[i])) return false;
    x0 = cellOf(b.lo[0]);
    z0 = cellOf(b.lo[2]);
    x1 = cellOf(b.hi[0]);
    z1 = cellOf(b.hi[2]);
    return true;
}

size_t QueryGrid::bucketOf(int32_t x, int32_t z) const {
    uint64_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^
                 static_cast<uint64_t>(static_cast<uint32_t>(z)) * 0x85EBCA77u;
    // Folds higher bits into the low ones that the mask keeps.
    h ^= h >> 15;
    return static_cast<size_t>(h) & mask_;
}

uint32_t QueryGrid::insert(const Key& key, const Box& box) {
    uint32_t handle;
    if (!free_.empty()) {
        handle = free_.back();
        free_.pop_back();
    } else {
        handle = static_cast<uint32_t>(items_.size());
        items_.emplace_back();
    }
    Item& it = items_[handle];
    it.key = key;
    it.box = box;
    it.live = true;
    ++live_;
    // With 1024 buckets, the 513th live box triggers the doubling.
    if (live_ > buckets_.size() / 2) {
        grow();  // links every box, this one too
    } else {
        link(handle);
    }
    return handle;
}

void QueryGrid::update(uint32_t handle, const Box& box) {
    Item& it = items_[handle];
    int32_t x0, z0, x1, z1;
    bool finite = rangeOf(box, x0, z0, x1, z1);
    bool huge = !finite || int64_t(x1 - x0 + 1) * int64_t(z1 - z0 + 1) > kMaxItemCells;
    // When huge, the local range may be unset, so it is compared only for boxes that are not.
    if (huge != it.huge || (!huge && (x0 != it.x0 || z0 != it.z0 || x1 != it.x1 || z1 != it.z1))) {
        unlink(handle);
        it.box = box;
        link(handle);
        return;
    }
    it.box = box;
    // Same cells: only the copies change.
    auto rewrite = [&](std::vector<Slot>& list) {
        for (Slot& s : list)
            if (s.key.payload == it.key.payload) s.box = box;
    };
    if (it.huge) {
        rewrite(huge_);
        return;
    }
    for (int32_t x = it.x0; x <= it.x1; ++x)
        for (int32_t z = it.z0; z <= it.z1; ++z) rewrite(buckets_[bucketOf(x, z)]);
}

void QueryGrid::erase(uint32_t handle) {
    unlink(handle);
    Item& it = items_[handle];
    // Dead items keep their place so other handles stay valid; grow skips them, and insert reuses
    // the handle.
    it.live = false;
    it.key = Key{};
    --live_;
    free_.push_back(handle);
}

void QueryGrid::link(uint32_t handle) {
    Item& it = items_[handle];
    int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    bool finite = rangeOf(it.box, x0, z0, x1, z1);
    // 8 by 8 cells is 64 and still gridded; 9 by 8 is 72 and goes to huge_.
    it.huge = !finite || int64_t(x1 - x0 + 1) * int64_t(z1 - z0 + 1) > kMaxItemCells;
    if (it.huge) {
        it.x0 = it.z0 = 0;
        it.x1 = it.z1 = -1;
        huge_.push_back({it.box, it.key});
        return;
    }
    it.x0 = x0;
    it.z0 = z0;
    it.x1 = x1;
    it.z1 = z1;
    for (int32_t x = x0; x <= x1; ++x) {
        for (int32_t z = z0; z <= z1; ++z) {
            std::vector<Slot>& list = buckets_[bucketOf(x, z)];
            // Two cells of one box may share a bucket: one copy serves both.
            bool present = false;
            for (const Slot& s : list) present = present || s.key.payload == it.key.payload;
            if (!present) list.push_back({it.box, it.key});
        }
    }
}

void QueryGrid::unlink(uint32_t handle) {
    Item& it = items_[handle];
    auto drop = [&](std::vector<Slot>& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].key.payload == it.key.payload) {
                // Filling the gap with the last slot avoids shifting, but changes the list's
                // order.
                list[i] = list.back();
                list.pop_back();
                return;
            }
        }
    };
    if (it.huge) {
        drop(huge_);
        return;
    }
    for (int32_t x = it.x0; x <= it.x1; ++x)
        for (int32_t z = it.z0; z <= it.z1; ++z) drop(buckets_[bucketOf(x, z)]);
}

void QueryGrid::grow() {
    // A new mask moves cells to other buckets, so all lists are emptied and relinked; huge_ too,
    // or its boxes would appear twice.
    for (auto& list : buckets_) list.clear();
    huge_.clear();
    buckets_.resize(buckets_.size() * 2);
    mask_ = buckets_.size() - 1;
    for (uint32_t h = 0; h < items_.size(); ++h)
        if (items_[h].live) link(h);
}

}  // namespace hp
