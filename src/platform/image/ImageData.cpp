/*
 * Checks, decodes and encodes images around the stb libraries, whose implementations are built
 * here as static functions. ReadImageSize does every check that needs no pixels: signature, byte
 * count, JPEG structure, declared size and pixel budget. DecodeImage runs it first and hands the
 * bytes to the stb decoder only when it passes. The file variants read the whole file into memory,
 * call these two and put the path in front of the reason. Encoding goes the other way, from pixels
 * to a PNG in memory and then through a temporary file to its final name. No state is kept between
 * calls.
 */
#include "platform/image/ImageData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

// The decoders are compiled into this file only (static functions), limited to the two formats we
// accept, reading from memory only.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 65535  // stb refuses larger headers outright; ours is checked below
#include <stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace hp {

namespace {

// Returns false in every case, so a bool function can report and leave in one statement. A null
// `error` means the caller does not want the reason.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Counterpart of fail for functions returning an optional: nullopt_t converts to an empty optional
// of either type used here.
std::nullopt_t noImage(std::string* error, std::string message) {
    fail(error, std::move(message));
    return std::nullopt;
}

// The size test must come first, since the comparison reads eight bytes from `b`.
bool isPng(std::span<const uint8_t> b) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return b.size() >= 8 && std::equal(sig, sig + 8, b.begin());
}

// The third byte is already the 0xFF that opens the first marker after SOI, which is why
// jpegProblem starts at index 2.
bool isJpeg(std::span<const uint8_t> b) {
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// stb_image 2.27 trusts some JPEG header fields (a Huffman table may declare more codes than it has
// room for, CVE-2021-37789), so the structure is checked here before stb sees the bytes. Only sequential
// JPEGs (SOF0, SOF1) are accepted: the progressive decoder never sees outside bytes. Returns the
// problem, or "" when the bytes may be decoded.
std::string jpegProblem(std::span<const uint8_t> b) {
    // Set by a SOF0 or SOF1 segment. Both a scan and the end marker require it.
    bool frame = false;
    // Huffman tables defined so far, DC and AC, by id: stb decodes a scan with whatever sits in a
    // table that was never defined (and reads out of bounds doing so).
    bool dcTable[4] = {}, acTable[4] = {};
    size_t i = 2;  // after SOI
    // Each pass consumes one marker with its segment, and for a scan the coded data too, so `i`
    // must stand on a 0xFF at the top. The loop ends only through a return.
    while (true) {
        if (i >= b.size()) return "truncated JPEG (no end marker)";
        if (b[i] != 0xFF) return "damaged JPEG: marker expected";
        while (i < b.size() && b[i] == 0xFF) ++i;  // fill bytes
        if (i >= b.size()) return "truncated JPEG (no end marker)";
        const uint8_t m = b[i++];
        if (m == 0xD9) return frame ? "" : "damaged JPEG: no frame";  // EOI
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;          // TEM, RSTn: no length
        if (i + 2 > b.size()) return "truncated JPEG";
        // The length is big-endian and counts its own two bytes: 0x00 0x43 gives len 67 and a
        // payload of 65. A value below 2 is refused because len - 2 would wrap around in the
        // subspan below.
        const size_t len = (static_cast<size_t>(b[i]) << 8) | b[i + 1];
        if (len < 2 || i + len > b.size()) return "truncated JPEG: a segment runs past the end";
        const std::span<const uint8_t> seg = b.subspan(i + 2, len - 2);
        // Moved on before the segment is examined, so that after a scan header `i` already points
        // at the entropy-coded data.
        i += len;
        if (m == 0xC0 || m == 0xC1) {
            frame = true;
        } else if (m >= 0xC2 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            // C4, C8 and CC lie in the same range but are not frame headers. C4 defines Huffman
            // tables and is handled next; the other two are skipped by their length like any other
            // segment.
            return "unsupported JPEG: progressive, lossless or arithmetic-coded";
        } else if (m == 0xC4) {
            // One segment may hold several tables, each a class and id byte, 16 counts (codes per
            // bit length) and then one symbol byte per code. With counts adding up to 12, `p`
            // advances by 17 + 12 = 29 to the next table.
            for (size_t p = 0; p < seg.size();) {
                if (p + 17 > seg.size() || (seg[p] >> 4) > 1 || (seg[p] & 15) > 3)
                    return "damaged JPEG: bad Huffman table";
                ((seg[p] >> 4) == 0 ? dcTable : acTable)[seg[p] & 15] = true;
                size_t codes = 0;
                for (size_t k = 1; k <= 16; ++k) codes += seg[p + k];
                p += 17 + codes;
                // A symbol is one byte, so a table has at most 256 of them. The sum cannot
                // overflow, being at most 16 * 255 = 4080, and `p` is tested before the loop reads
                // from it again.
                if (codes > 256 || p > seg.size()) return "damaged JPEG: bad Huffman table";
            }
        } else if (m == 0xDA) {
            if (!frame) return "damaged JPEG: scan before its frame";
            const size_t components = seg.empty() ? 0 : seg[0];
            // The header is one count byte, two bytes per component and three closing bytes, so
            // three components need at least 10. This bound makes the indexing in the loop below
            // valid.
            if (components < 1 || components > 4 || seg.size() < 1 + 2 * components + 3)
                return "damaged JPEG: bad scan header";
            for (size_t k = 0; k < components; ++k) {
                // Component k has its id at 1 + 2k and its table selectors at 2 + 2k, DC in the
                // high four bits and AC in the low four. The range tests come before the lookups
                // because each array has just four entries.
                const uint8_t tables = seg[2 + 2 * k];
                if ((tables >> 4) > 3 || (tables & 15) > 3 || !dcTable[tables >> 4] || !acTable[tables & 15])
                    return "damaged JPEG: a scan uses a Huffman table that was never defined";
            }
            // Entropy-coded data runs to the next marker other than a stuffed 0xFF00 or a restart marker.
            while (i + 1 < b.size() &&
                   !(b[i] == 0xFF && b[i + 1] != 0x00 && !(b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7)))
                ++i;
            // Otherwise `i` rests on the 0xFF of the next marker and the outer loop goes on there,
            // so tables and scans that follow get the same checks.
            if (i + 1 >= b.size()) return "truncated JPEG (no end marker)";
        }
    }
}

// Output callback for stb_image_write, with the destination vector as `context`. It appends, so
// output arriving in several pieces stays in order.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

std::optional<ImageSize> ReadImageSize(std::span<const uint8_t> bytes, std::string* error, size_t maxPixels) {
    if (bytes.empty()) return noImage(error, "no image data");
    if (!isPng(bytes) && !isJpeg(bytes)) return noImage(error, "not a PNG or JPEG image");
    // stb takes the length as an int, so this must precede the cast below.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return noImage(error, "image data too large");
    // Has to run before stbi_info_from_memory, the first stb call that parses these bytes.
    if (isJpeg(bytes))
        if (std::string why = jpegProblem(bytes); !why.empty()) return noImage(error, why);
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &channels))
        return noImage(error, std::string("unreadable image header: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > kMaxImageDimension || h > kMaxImageDimension)
        return noImage(error, "image of " + std::to_string(w) + " x " + std::to_string(h) +
                                  " pixels is above the limit of " + std::to_string(kMaxImageDimension));
    // Multiplied as size_t, after both sides are known to be positive and within the limit. Under
    // the default budget of 16777216 pixels, 8192 x 2048 just passes and 8192 x 2049 is refused.
    if (static_cast<size_t>(w) * static_cast<size_t>(h) > maxPixels)
        return noImage(error, "image of " + std::to_string(w) + " x " + std::to_string(h) +
                                  " pixels is above the budget of " + std::to_string(maxPixels) +
                                  " pixels for this use");
    return ImageSize{w, h};
}

std::optional<ImageData> DecodeImage(std::span<const uint8_t> bytes, std::string* error, size_t maxPixels) {
    auto size = ReadImageSize(bytes, error, maxPixels);
    // ReadImageSize has already filled in `error`.
    if (!size) return std::nullopt;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The final 4 asks stb for RGBA output whatever the file holds; `channels` receives the file's
    // own count and must not be used to size the buffer.
    stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
    if (!pixels) return noImage(error, std::string("damaged image: ") + stbi_failure_reason());
    ImageData img;
    img.width = w;
    img.height = h;
    // The pixels are copied because the buffer belongs to stb and has to go back through
    // stbi_image_free.
    img.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return img;
}

namespace {
// False means the file could not be opened. An empty file succeeds with no bytes and is then
// reported by ReadImageSize as having no image data.
bool readWhole(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
}  // namespace

std::optional<ImageData> LoadImageFile(const std::string& path, std::string* error, size_t maxPixels) {
    std::vector<uint8_t> bytes;
    if (!readWhole(path, bytes)) return noImage(error, path + " cannot be read");
    std::string why;
    auto img = DecodeImage(bytes, &why, maxPixels);
    // Called only to store the message; `img` is already empty here. On success `error` is left
    // untouched.
    if (!img) fail(error, path + ": " + why);
    return img;
}

// Reads the whole file even though only the size is wanted, because jpegProblem follows the
// segments up to the end marker.
std::optional<ImageSize> ReadImageFileSize(const std::string& path, std::string* error, size_t maxPixels) {
    std::vector<uint8_t> bytes;
    if (!readWhole(path, bytes)) return noImage(error, path + " cannot be read");
    std::string why;
    auto size = ReadImageSize(bytes, &why, maxPixels);
    if (!size) fail(error, path + ": " + why);
    return size;
}

std::vector<uint8_t> EncodePng(const ImageData& image) {
    std::vector<uint8_t> out;
    // stb reads height rows of width * 4 bytes from the buffer, so its size has to match exactly
    // before the call. An empty result stands for failure.
    if (image.empty() || image.width > kMaxImageDimension || image.height > kMaxImageDimension ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return out;
    if (!stbi_write_png_to_func(&appendBytes, &out, image.width, image.height, 4, image.rgba.data(),
                                image.width * 4))
        out.clear();
    // A failed write may have appended some bytes already; clearing them above keeps empty as the
    // one sign of failure.
    return out;
}

bool WritePng(const std::string& path, const ImageData& image, std::string* error) {
    std::vector<uint8_t> png = EncodePng(image);
    if (png.empty()) return fail(error, "the image is empty or its pixels do not match its size");
    // Placed next to the target, so the rename stays within one directory.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // Closed before the test because buffered data may only reach the disk now. The stream
        // state then covers opening, writing and closing together.
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return fail(error, path + " cannot be written");
        }
    }
    std::error_code ec;
    // Replaces an existing file at `path`, and runs only once the temporary file is complete and
    // closed.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return fail(error, path + " cannot be written: " + ec.message());
    }
    return true;
}

}  // namespace hp
