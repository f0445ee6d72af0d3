#pragma once
// Decoded images: PNG and JPEG bytes or files into 8-bit RGBA pixels, and PNG encoding for screenshots
// and caches. Decoding is hardened against outside bytes (downloaded icons, cached files): anything
// that is not a well-formed PNG or JPEG within the size limit is reported as an error, never a crash.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hp {

/// Largest width or height accepted when decoding (pixels).
inline constexpr int kMaxImageDimension = 8192;
/// Pixel budget of a decode when the caller names none: 4096 x 4096 (64 MiB of RGBA). Callers that
/// know their use pass a smaller one (icons: a few hundred pixels square). The budget is checked
/// against the dimensions the header declares, before any pixel is decoded.
inline constexpr size_t kMaxImagePixels = size_t{4096} * 4096;

/// Width and height as an image's header declares them.
struct ImageSize {
    int width = 0;
    int height = 0;
};

/// 8-bit RGBA pixels, rows from the top, `width * height * 4` bytes.
struct ImageData {
    int width = 0;   ///< pixels
    int height = 0;  ///< pixels
    std::vector<uint8_t> rgba;
    /// True when it holds no pixels.
    bool empty() const { return width <= 0 || height <= 0; }
};

/// Decodes PNG or sequential (baseline or extended) JPEG bytes, any channel layout, converted to RGBA.
/// Returns nullopt and sets `error` (when given) for empty input, another format (progressive JPEG
/// included), a width or height above kMaxImageDimension, more than `maxPixels` pixels, or damaged or
/// truncated data.
std::optional<ImageData> DecodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr,
                                     size_t maxPixels = kMaxImagePixels);
/// The checks of DecodeImage that need no decoding (format, structure, declared size and budget);
/// the declared size when they pass. A later decode may still find damaged pixel data.
std::optional<ImageSize> ReadImageSize(std::span<const uint8_t> bytes, std::string* error = nullptr,
                                       size_t maxPixels = kMaxImagePixels);
/// Reads a file and decodes it as DecodeImage does; a missing or unreadable file is an error too.
std::optional<ImageData> LoadImageFile(const std::string& path, std::string* error = nullptr,
                                       size_t maxPixels = kMaxImagePixels);
/// Reads a file and checks it as ReadImageSize does.
std::optional<ImageSize> ReadImageFileSize(const std::string& path, std::string* error = nullptr,
                                           size_t maxPixels = kMaxImagePixels);

/// Encodes an image as PNG; empty when the image is empty or its pixel count does not match its size.
std::vector<uint8_t> EncodePng(const ImageData& image);
/// Writes an image as a PNG file (through a temporary file renamed into place, so a reader never sees
/// half a file). False, with `error` set, when the image is invalid or the file cannot be written.
bool WritePng(const std::string& path, const ImageData& image, std::string* error = nullptr);

}  // namespace hp
