// Timeline (cutscene) assets: any JSON either builds an asset or is refused with errors.

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "platform/timeline/TimelineAsset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hp::fuzz::engine();
    auto j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    std::vector<std::string> errors;
    auto asset = hp::TimelineAsset::fromJson(j, "fuzz", "fuzz/timeline", errors);
    if (!asset && errors.empty()) std::abort();  // a refusal must say why
    return 0;
}
