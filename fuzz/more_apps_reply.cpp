// HTTP replies as the more-apps card handles them: the descriptor reply, then an icon reply (the input
// holds both, split at the first line "--icon--"). The descriptor is parsed or refused; every listed
// app's icon reply is checked as the card checks it before caching (decoded within the icon budget),
// never a crash.

#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "monetisation/MoreApps.h"
#include "platform/image/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hp::fuzz::engine();
    std::string_view in(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kSplit = "\n--icon--\n";
    size_t cut = in.find(kSplit);
    std::string descriptor(in.substr(0, cut));
    std::string_view icon =
        cut == std::string_view::npos ? std::string_view() : in.substr(cut + kSplit.size());
    auto d = MoreAppsHandler::parseResponse(descriptor);
    if (!d) return 0;
    if (d->AppsCount != static_cast<int>(d->Items.size())) std::abort();
    for (int i = 0; i < d->AppsCount && i < 4; ++i) {
        hp::Texture2D probe;
        probe.name = "MoreAppIcon_" + std::to_string(i);
        bool ok = probe.LoadImage(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(icon.data()), icon.size()),
            512u * 512u);
        if (ok && static_cast<size_t>(probe.width) * static_cast<size_t>(probe.height) > 512u * 512u)
            std::abort();
    }
    return 0;
}
