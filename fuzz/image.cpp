// PNG and JPEG bytes (downloaded icons, cached files): decoded within the budget or refused with a
// reason, never a crash; the header check and the decode agree on the size.

#include <cstdlib>
#include <span>
#include <string>

#include "platform/image/ImageData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    // The icon budget keeps each run short; the limits are the same code for every budget.
    constexpr size_t kBudget = 512u * 512u;
    std::string why;
    auto header = hp::ReadImageSize(bytes, &why, kBudget);
    if (!header && why.empty()) std::abort();
    auto img = hp::DecodeImage(bytes, &why, kBudget);
    if (img) {
        if (!header || img->width != header->width || img->height != header->height) std::abort();
        if (img->rgba.size() != static_cast<size_t>(img->width) * static_cast<size_t>(img->height) * 4)
            std::abort();
    } else if (why.empty()) {
        std::abort();
    }
    return 0;
}
