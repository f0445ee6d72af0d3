#pragma once
// Shared pieces of the fuzz targets: one quiet headless engine per process, and a scratch file for
// loaders that read from a path.

#include <cstddef>
#include <cstdint>
#include <string>

namespace hp {
class Engine;
}

namespace hp::fuzz {

/// A headless engine rooted at fuzz/root (a content folder with templates, some of them nesting or
/// looping), created on first use and kept for the whole run (building one per input would dominate
/// the time). Its data folder is a fresh temporary one.
Engine& engine();

/// Writes the input to a scratch file with the given extension and returns its path; the same file is
/// reused for every input of the run.
std::string writeScratch(const uint8_t* data, size_t size, const std::string& extension);

}  // namespace hp::fuzz
