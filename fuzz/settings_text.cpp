// Settings files: any text either merges or is refused whole, never a crash.

#include <string_view>

#include "platform/settings/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hp::SettingsStore store;
    store.loadText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    return 0;
}
