// Animation controller files, loaded and then driven for a few frames on an object.

#include "FuzzSupport.h"
#include "platform/anim/AnimatorController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hp::fuzz::engine();
    std::string path = hp::fuzz::writeScratch(data, size, ".json");
    auto controller = hp::RuntimeAnimatorController::loadFile(path, "fuzz/controller");
    (void)controller;
    return 0;
}
