#pragma once
// Textures: a named RGBA picture decoded from PNG or JPEG bytes, which the window uploads when it
// draws it (headless runs only keep it), and the hook that turns an image file into the interface's
// Sprite (ui/UiTypes.h).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/image/ImageData.h"
#include "platform/ui/UiTypes.h"

namespace hp {

class Texture2D {
public:
    std::string name;
    int width = 0;                ///< pixels
    int height = 0;               ///< pixels
    std::vector<uint8_t> pixels;  ///< RGBA, rows from the top, width * height * 4 bytes

    Texture2D() = default;
    /// A texture of the given size, transparent black (sizes below 0 become 0).
    Texture2D(int width, int height);

    /// Replaces size and pixels with the decoded PNG or JPEG `bytes`. On failure logs an error naming
    /// the texture and the reason, leaves the texture unchanged and returns false.
    /// Images above `maxPixels` pixels are refused from their header, before decoding.
    bool LoadImage(std::span<const uint8_t> bytes, size_t maxPixels = kMaxImagePixels);
    /// A texture made from a PNG or JPEG file, named after the file without its extension. nullptr
    /// silently when the file does not exist; nullptr with an error logged when it does not decode.
    static std::shared_ptr<Texture2D> FromFile(const std::string& path, size_t maxPixels = kMaxImagePixels);
};

/// A sprite covering the whole picture in the image file at `path`, its pivot at the centre, its size
/// the picture's in pixels. An empty sprite when the file does not exist (silently) or is refused by
/// the checks that need no decoding (with an error logged), a picture above `maxPixels` included.
/// The pixels are decoded by whoever draws the sprite, once.
Sprite SpriteFromFile(const std::string& path, size_t maxPixels = kMaxImagePixels);

}  // namespace hp
