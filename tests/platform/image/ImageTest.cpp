// ImageData decoding and PNG writing, hostile bytes, and the texture and sprite records.

#include "platform/image/ImageData.h"

#include <gtest/gtest.h>

#include "support/PeakRss.h"

#include <filesystem>
#include <fstream>

#include "platform/app/Log.h"
#include "platform/image/Texture2D.h"

namespace hp {
namespace {

namespace fs = std::filesystem;

// Sends a small picture made in memory through PNG bytes and a file, and decodes JPEGs and
// oversized pictures from the test data folder. Unusable input must fail with a telling message,
// and for the table of bad inputs the extra peak memory is measured too. Decoder calls report
// through an error string that the caller passes in. The texture and sprite calls take no such
// string, so that test listens to the log instead.
const std::string kData = std::string(HP_TEST_DATA) + "/image";

// 3 x 2 pixels, every channel different, alpha included.
ImageData sample() {
    ImageData img;
    img.width = 3;
    img.height = 2;
    for (int i = 0; i < 6; ++i) {
        // v runs from 0 to 200, so no channel wraps: the last pixel is 200, 55, 5, 101. Alpha
        // stays between 1 and 101, so a codec that dropped it or forced it to 255 would fail the
        // comparison.
        uint8_t v = static_cast<uint8_t>(i * 40);
        img.rgba.insert(img.rgba.end(), {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(i),
                                         static_cast<uint8_t>(v / 2 + 1)});
    }
    return img;
}

// A file that cannot be opened gives an empty vector, not an error. Callers that cut the result up
// must therefore check it for emptiness first.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(ImageData, PngRoundTripsThroughMemoryAndFile) {
    ImageData img = sample();
    std::vector<uint8_t> png = EncodePng(img);
    ASSERT_FALSE(png.empty());
    std::string error;
    auto back = DecodeImage(png, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->rgba, img.rgba);

    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("hp-image-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(WritePng(path, img, &error)) << error;
    auto fromFile = LoadImageFile(path, &error);
    ASSERT_TRUE(fromFile) << error;
    EXPECT_EQ(fromFile->rgba, img.rgba);
    // A successful write must leave nothing behind under the .tmp name next to the picture.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_FALSE(WritePng((dir / "no-such-folder" / "x.png").string(), img, &error));
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
    fs::remove_all(dir);

    ImageData bad = img;
    // 3 x 2 pixels need 24 bytes and 23 are left. The encoder answers a size mismatch with an
    // empty vector, as it does for a picture without pixels.
    bad.rgba.pop_back();
    EXPECT_TRUE(EncodePng(bad).empty());
    EXPECT_TRUE(EncodePng(ImageData{}).empty());
}

TEST(ImageData, DecodesJpegToRgba) {
    std::string error;
    auto img = LoadImageFile(kData + "/solid-16x8.jpg", &error);
    ASSERT_TRUE(img) << error;
    ASSERT_EQ(img->width, 16);
    ASSERT_EQ(img->height, 8);
    ASSERT_EQ(img->rgba.size(), 16u * 8u * 4u);
    // A flat colour survives compression within a few levels; alpha is opaque.
    EXPECT_NEAR(img->rgba[0], 200, 4);
    EXPECT_NEAR(img->rgba[1], 40, 4);
    EXPECT_NEAR(img->rgba[2], 90, 4);
    EXPECT_EQ(img->rgba[3], 255);
}

TEST(ImageData, HostileBytesAreReportedNotDecoded) {
    std::vector<uint8_t> png = EncodePng(sample());
    std::vector<uint8_t> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    // The first 8 bytes are the PNG signature, so the data is recognised as PNG but has no header
    // chunk to read.
    std::vector<uint8_t> headerOnly(png.begin(), png.begin() + 8);
    std::vector<uint8_t> flipped = png;
    // Signature and IHDR chunk take 8 + 25 = 33 bytes. Starting at 40 leaves width and height
    // intact, so the failure has to come from what follows the header.
    for (size_t i = 40; i < flipped.size(); ++i) flipped[i] ^= 0x5A;  // damage the compressed pixels
    std::vector<uint8_t> wide = readFile(kData + "/too-wide-9000x16.png");
    std::vector<uint8_t> jpeg = readFile(kData + "/solid-16x8.jpg");
    ASSERT_FALSE(wide.empty());
    ASSERT_FALSE(jpeg.empty());
    std::vector<uint8_t> jpegHalf(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
    // A Huffman table declaring 16 x 32 = 512 codes, more than a table holds.
    std::vector<uint8_t> bigTable = {0xFF, 0xD8, 0xFF, 0xC4, 0x02, 0x13, 0x00};
    // The segment length 0x0213 is 531: 2 length bytes, 1 table id, 16 counts and 512 symbols. The
    // length agrees with the contents, so the counts themselves are what must be refused.
    bigTable.insert(bigTable.end(), 16, 32);
    bigTable.insert(bigTable.end(), 512, 0);
    bigTable.insert(bigTable.end(), {0xFF, 0xD9});
    // A progressive frame header.
    std::vector<uint8_t> progressive = {0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x0B, 8,    0,   8,
                                        0,    8,    1,    1,    0x11, 0,    0xFF, 0xD9};

    // The error field is a fragment to look for in the message, not the whole text.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"empty", {}, "no image data"},
        {"text", bytesOf("hello, not an image"), "not a PNG or JPEG"},
        {"gif", bytesOf("GIF89a\x01\x00\x01\x00"), "not a PNG or JPEG"},
        {"png signature only", headerOnly, "unreadable image header"},
        {"truncated png", truncated, "damaged image"},
        {"damaged png", flipped, "damaged image"},
        {"jpeg marker and garbage", bytesOf("\xFF\xD8\xFF\xE0garbage garbage garbage"), "truncated JPEG"},
        {"truncated jpeg", jpegHalf, "truncated JPEG"},
        {"jpeg with an oversized Huffman table", bigTable, "bad Huffman table"},
        {"progressive jpeg", progressive, "unsupported JPEG"},
        // A scan naming AC table 2, which no DHT defines (stb read out of bounds decoding it).
        {"jpeg scan with an undefined table", readFile(kData + "/undefined-huffman-table.jpg"),
         "Huffman table that was never defined"},
        {"9000 pixels wide", wide, "above the limit of 8192"},
        // Small files declaring 8192 x 8192 (256 MiB of pixels): refused from the header.
        {"8 KB png bomb", readFile(kData + "/bomb-8192x8192.png"), "8192 x 8192 pixels is above the budget"},
        {"jpeg bomb", readFile(kData + "/bomb-8192x8192.jpg"), "8192 x 8192 pixels is above the budget"},
    };
    // Each row is decoded twice, first inside the memory measurement without an error string, then
    // again for the result and its message.
    for (const Case& c : cases) {
        std::string error;
        // Refused before any pixel is decoded: the bombs would take 256 MiB.
        std::optional<long> extra = test::extraPeakKb([&] { DecodeImage(c.bytes); });
        ASSERT_TRUE(extra) << c.name;
        // The bound is 16 MiB in KB, a sixteenth of what the bombs' pixels would take, which
        // leaves room for ordinary allocations.
        EXPECT_LT(*extra, 16 * 1024) << c.name;
        EXPECT_FALSE(DecodeImage(c.bytes, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(LoadImageFile(kData + "/missing.png", &error));
    EXPECT_NE(error.find("missing.png cannot be read"), std::string::npos) << error;

    // A caller's own budget: the 16 x 8 picture fits 128 pixels, not 127; its size is read without
    // decoding, under the same checks.
    EXPECT_TRUE(DecodeImage(jpeg, nullptr, 128));
    EXPECT_FALSE(DecodeImage(jpeg, &error, 127));
    EXPECT_NE(error.find("16 x 8 pixels is above the budget of 127"), std::string::npos) << error;
    auto size = ReadImageSize(jpeg, nullptr, 128);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 16);
    EXPECT_EQ(size->height, 8);
    // The size readers run here with their default budget and refuse the same table and bomb that
    // DecodeImage refused above.
    EXPECT_FALSE(ReadImageSize(bigTable));
    EXPECT_FALSE(ReadImageFileSize(kData + "/bomb-8192x8192.png"));
}

TEST(Texture2D, LoadsPicturesOrKeepsThemAndLogs) {
    // Registers the sink for the life of the object. A failing ASSERT returns from the test early,
    // and the destructor still takes the sink off the log.
    struct Capture {
        std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
        Capture() { log::addSink(sink); }
        ~Capture() { log::removeSink(*sink); }
        CaptureSink* operator->() { return sink.get(); }
    } capture;
    Texture2D t(2, 2);
    t.name = "MoreAppIcon_0";
    EXPECT_EQ(t.pixels.size(), 16u);
    // A failed load must leave the old picture in place: still 2 x 2 pixels of 4 bytes, 16 in all.
    EXPECT_FALSE(t.LoadImage(bytesOf("junk")));
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.pixels.size(), 16u);
    EXPECT_TRUE(capture->contains("texture 'MoreAppIcon_0': not a PNG or JPEG image"));
    ASSERT_TRUE(t.LoadImage(EncodePng(sample())));
    EXPECT_EQ(t.width, 3);
    EXPECT_EQ(t.height, 2);
    EXPECT_EQ(t.pixels, sample().rgba);

    // Both failures give null, but a missing file stays out of the log while a picture that exists
    // and is refused is reported there.
    EXPECT_EQ(Texture2D::FromFile(kData + "/missing.png"), nullptr);
    EXPECT_FALSE(capture->contains("missing.png"));
    EXPECT_EQ(Texture2D::FromFile(kData + "/too-wide-9000x16.png"), nullptr);
    EXPECT_TRUE(capture->contains("too-wide-9000x16.png: image of 9000 x 16 pixels"));
    auto jpg = Texture2D::FromFile(kData + "/solid-16x8.jpg");
    ASSERT_NE(jpg, nullptr);
    EXPECT_EQ(jpg->name, "solid-16x8");

    // The sprite takes its size from the picture, and its pivot is a fraction of that size, here
    // the centre. A missing or refused picture gives an empty sprite.
    Sprite icon = SpriteFromFile(kData + "/solid-16x8.jpg");
    EXPECT_EQ(icon.path, kData + "/solid-16x8.jpg");
    EXPECT_EQ(icon.size, Vector2(16, 8));
    EXPECT_EQ(icon.pivot, Vector2(0.5f, 0.5f));
    EXPECT_TRUE(SpriteFromFile(kData + "/too-wide-9000x16.png").empty());
    EXPECT_TRUE(SpriteFromFile(kData + "/missing.png").empty());
}

}  // namespace
}  // namespace hp
