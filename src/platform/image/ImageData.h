#pragma once
// Decoded images: PNG and JPEG bytes or files into 8-bit RGBA pixels, and PNG encoding for screenshots
// and caches. Decoding is hardened against outside bytes (downloaded icons, cached files): anything
// that is not a well-formed PNG or JPEG within the size limit is reported as an error, never a crash.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hp {

/// Largest width or height accepted when decoding (pixels).
inline constexpr int kMaxImageDimension = 8192;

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
/// included), a width or height above kMaxImageDimension, or damaged or truncated data.
std::optional<ImageData> DecodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr);
/// Reads a file and decodes it as DecodeImage does; a missing or unreadable file is an error too.
std::optional<ImageData> LoadImageFile(const std::string& path, std::string* error = nullptr);

/// Encodes an image as PNG; empty when the image is empty or its pixel count does not match its size.
std::vector<uint8_t> EncodePng(const ImageData& image);
/// Writes an image as a PNG file (through a temporary file renamed into place, so a reader never sees
/// half a file). False, with `error` set, when the image is invalid or the file cannot be written.
bool WritePng(const std::string& path, const ImageData& image, std::string* error = nullptr);

}  // namespace hp
