#include "FuzzSupport.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace hp::fuzz {

namespace {

std::string scratchFolder() {
    static std::string folder = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "hp-fuzz-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) return std::filesystem::temp_directory_path().string();
        return tmpl;
    }();
    return folder;
}

}  // namespace

Engine& engine() {
    // The object registry is created on first use; using it before the engine exists makes it outlive
    // the engine at exit (statics go in reverse order), when the engine destroys its cached templates.
    (void)Object::liveCount();
    static std::unique_ptr<Engine> e = [] {
        EngineOptions options;
        options.root = HP_FUZZ_ROOT;
        options.headless = true;
        options.seed = 1;
        options.consoleLog = false;
        options.fileLog = false;
        return std::make_unique<Engine>(std::move(options));
    }();
    // The engine keeps every log line for the tests; millions of inputs would fill the memory.
    e->capturedLog().clear();
    return *e;
}

std::string writeScratch(const uint8_t* data, size_t size, const std::string& extension) {
    std::string path = scratchFolder() + "/input" + extension;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace hp::fuzz
