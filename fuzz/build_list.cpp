// The build list (content/build.json): any bytes load as a list or are refused with a log line, never a
// crash.

#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hp::Engine& e = hp::fuzz::engine();
    static const std::string folder = [] {
        std::string f =
            std::filesystem::path(hp::fuzz::writeScratch(nullptr, 0, ".none")).parent_path() / "build-list";
        std::filesystem::create_directories(f);
        return f;
    }();
    {
        std::ofstream out(folder + "/build.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    e.scenes().loadBuildList(folder);
    return 0;
}
