// The population file (XML): any bytes are read or refused with a reason, never a crash; what is read
// stays within the file's limits and holds only usable positions.

#include <cmath>
#include <cstdlib>
#include <string>

#include "population/world/PopulationFile.h"

namespace {
bool usable(const hp::Vector3& p) {
    for (float c : {p.x, p.y, p.z})
        if (!std::isfinite(c) || std::fabs(c) > populationfile::kMaxCoordinate) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    populationDB db;
    std::string error;
    bool ok = populationfile::read(std::string(reinterpret_cast<const char*>(data), size), db, error);
    if (!ok) {
        if (error.empty() || !db.list.empty()) std::abort();  // a refusal says why and keeps nothing
        return 0;
    }
    long long total = 0;
    for (const ActorData& a : db.list) {
        total +=
            1 + a.quantidade + static_cast<long long>(a.anchors.size() + a.adults.size() + a.children.size());
        if (a.quantidade < 0 || a.quantidade > populationfile::kMaxCount) std::abort();
        for (const auto& p : a.anchors)
            if (!usable(p)) std::abort();
        for (const TrabalhadorData& w : a.worker) {
            total += 1 + w.count;
            if (!usable(w.posicao) || !usable(w.delivery) || !std::isfinite(w.raioAtracao) ||
                !std::isfinite(w.freedom))
                std::abort();
        }
    }
    if (total > populationfile::kMaxTotal) std::abort();
    return 0;
}
