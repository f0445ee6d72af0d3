/*
 * Turns image bytes or files into textures that own their pixels, and image files into sprites
 * that carry just a path and a size. Both file functions test for existence first, so that a
 * missing file stays silent while a refused one is logged.
 */
#include "platform/image/Texture2D.h"

#include <algorithm>
#include <filesystem>

#include "platform/app/Log.h"
#include "platform/image/ImageData.h"

namespace hp {

// The buffer is sized from the clamped members, since a negative `w` cast to size_t would become
// enormous.
Texture2D::Texture2D(int w, int h) : width(std::max(w, 0)), height(std::max(h, 0)) {
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes, size_t maxPixels) {
    std::string error;
    auto img = DecodeImage(bytes, &error, maxPixels);
    if (!img) {
        log::Error("texture '{}': {}", name, error);
        return false;
    }
    // Assigned only after decoding has succeeded, so size and pixels change together.
    width = img->width;
    height = img->height;
    pixels = std::move(img->rgba);
    return true;
}

std::shared_ptr<Texture2D> Texture2D::FromFile(const std::string& path, size_t maxPixels) {
    std::error_code ec;
    // With the error_code overload a failed lookup does not throw and counts as a missing file.
    if (!std::filesystem::exists(path, ec)) return nullptr;
    std::string error;
    auto img = LoadImageFile(path, &error, maxPixels);
    if (!img) {
        log::Error("texture: {}", error);
        return nullptr;
    }
    auto t = std::make_shared<Texture2D>();
    t->name = std::filesystem::path(path).stem().string();
    t->width = img->width;
    t->height = img->height;
    t->pixels = std::move(img->rgba);
    return t;
}

Sprite SpriteFromFile(const std::string& path, size_t maxPixels) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return Sprite{};
    std::string error;
    auto size = ReadImageFileSize(path, &error, maxPixels);
    if (!size) {
        log::Error("texture: {}", error);
        return Sprite{};
    }
    Sprite s;
    s.path = path;
    s.size = Vector2(static_cast<float>(size->width), static_cast<float>(size->height));
    s.pivot = Vector2(0.5f, 0.5f);
    return s;
}

}  // namespace hp
