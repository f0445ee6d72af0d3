// The more-apps descriptor downloaded from the maker's server: any reply is parsed or refused with the
// parse-error line, never a crash; an accepted descriptor's list matches its count.

#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "monetisation/MoreApps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hp::fuzz::engine();
    auto d = MoreAppsHandler::parseResponse(std::string(reinterpret_cast<const char*>(data), size));
    if (d && d->AppsCount != static_cast<int>(d->Items.size())) std::abort();
    return 0;
}
