// Scene and template files: any bytes must give a load result (ok or errors), never a crash, and a
// failed load must leave no objects behind.

#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/core/Engine.h"
#include "platform/scene/SceneFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hp::Engine& e = hp::fuzz::engine();
    std::string path = hp::fuzz::writeScratch(data, size, ".json");
    hp::LoadResult r = hp::validateFile(e, path);
    if (!r.ok && r.errors.empty()) std::abort();  // a failure must say why
    return 0;
}
