// The editor's compiled-in images and font, and the rule by which a name asked for finds them.

#include "plugin/DYX.h"
#include "tests/support/ToolRunner.h"
#include "ui/resources/EditorImages.h"
#include "ui/resources/EmbeddedResources.h"
#include "ui/resources/PngInfo.h"
#include "ui/resources/ResourceLookup.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

namespace fs = std::filesystem;

// What the front panel's layout needs of every image, as the editor's geometry fixes it.
struct ImageCase
{
    const char* asked;  // the name the layout asks for
    const char* stored; // the resource's name, quotes included
    const char* file;   // the committed file it is built from
    // Width and height are those of the whole strip in pixels, with all frames stacked.
    unsigned width;
    unsigned height;
    int frames;
    int colorType; // 3 palette, 6 RGBA
    // Whether a tRNS chunk comes before the image data. RGBA images carry their own alpha and have
    // none here.
    bool trns;
    // Pixel size at scale 2, halved and truncated: BG is 1911 pixels wide and 955 units.
    int frameWidth; // logical units
    int frameHeight;
};

// The order matters: one test compares this table with the editor's own list index by index.
const ImageCase kImages[] = {
    {"BG.png", "\"BG@2X.PNG\"", "BG@2x.png", 1911, 516, 1, 3, false, 955, 258},
    {"BKNOB.png", "\"BKNOB@2X.PNG\"", "BKNOB@2x.png", 226, 13786, 61, 3, true, 113, 113},
    {"MKNOB.png", "\"MKNOB@2X.PNG\"", "MKNOB@2x.png", 132, 8052, 61, 3, true, 66, 66},
    {"SKNOB.png", "\"SKNOB@2X.PNG\"", "SKNOB@2x.png", 100, 6100, 61, 3, true, 50, 50},
    {"SWKNOB.png", "\"SWKNOB@2X.PNG\"", "SWKNOB@2x.png", 100, 400, 4, 3, true, 50, 50},
    {"SW.png", "\"SW@2X.PNG\"", "SW@2x.png", 83, 166, 2, 6, false, 41, 41},
    {"INTSW.png", "\"INTSW@2X.PNG\"", "INTSW@2x.png", 84, 168, 2, 3, true, 42, 42},
    {"OVER.png", "\"OVER@2X.PNG\"", "OVER@2x.png", 308, 68, 2, 3, false, 154, 17},
    {"VM.png", "\"VM@2X.PNG\"", "VM@2x.png", 410, 500, 2, 6, false, 205, 125},
    {"NEEDLE.png", "\"NEEDLE@2X.PNG\"", "NEEDLE@2x.png", 302, 11041, 61, 6, false, 151, 90},
};

// Matches exactly, with capitals and quotes as stored. The result points to an entry of the
// resource table; it is null when no name matches.
const EmbeddedResource* FindStored(std::string_view stored)
{
    for (const EmbeddedResource& resource : EmbeddedResources())
        if (resource.name == stored)
            return &resource;
    return nullptr;
}

// A file that cannot be opened gives an empty vector rather than an error, so callers must check
// the size where that matters.
std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces an existing file. A relative path lands in the current folder, which the lookup tests
// set to a temporary one. The stream closes on return, so the bytes can be read back at once.
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool SameBytes(std::span<const unsigned char> a, std::span<const unsigned char> b)
{
    // With both ends given, spans of different lengths compare unequal instead of being read past
    // the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Reads n bytes as a big-endian number, the byte order of TrueType files: 01 02 gives 258. The
// result holds four bytes at most, and the caller must keep at + n within the data.
std::uint32_t Big(std::span<const unsigned char> b, std::size_t at, int n)
{
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// The characters a TrueType font maps to glyphs, read from its Windows Unicode (3, 1) character map
// in format 4; empty when the font has none.
std::set<char32_t> MappedCharacters(std::span<const unsigned char> font)
{
    std::set<char32_t> mapped;
    // The table count sits at byte 4, and the 16-byte directory records start at byte 12. Each
    // record begins with a four-letter tag and holds the table's file offset at its byte 8.
    const std::uint32_t tables = Big(font, 4, 2);
    std::size_t cmap = 0;
    for (std::uint32_t t = 0; t < tables; ++t)
        if (std::memcmp(&font[12 + 16 * t], "cmap", 4) == 0)
            cmap = Big(font, 12 + 16 * t + 8, 4);
    // Zero can stand for a missing table, because offset 0 is always the font's own header.
    if (cmap == 0)
        return mapped;
    const std::uint32_t subtables = Big(font, cmap + 2, 2);
    for (std::uint32_t s = 0; s < subtables; ++s)
    {
        // Encoding records are 8 bytes each, after a 4-byte header: platform, encoding, then an
        // offset counted from the start of the cmap table, not of the file.
        const std::size_t entry = cmap + 4 + 8 * s;
        const std::size_t sub = cmap + Big(font, entry + 4, 4);
        if (Big(font, entry, 2) != 3 || Big(font, entry + 2, 2) != 1 || Big(font, sub, 2) != 4)
            continue;
        // The field stores twice the segment count, so it is halved before use.
        const std::size_t segments = Big(font, sub + 6, 2) / 2;
        // Four parallel arrays of 16-bit values follow the 14-byte header, with two bytes of
        // padding after the first. With 3 segments the ends start at 14, the starts at 22, the
        // deltas at 28 and the offsets at 34, all relative to the subtable.
        const std::size_t ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                          offsets = deltas + 2 * segments;
        for (std::size_t i = 0; i < segments; ++i)
        {
            const std::uint32_t first = Big(font, starts + 2 * i, 2), last = Big(font, ends + 2 * i, 2);
            const std::uint32_t delta = Big(font, deltas + 2 * i, 2), offset = Big(font, offsets + 2 * i, 2);
            // The format closes with a segment for 0xFFFF, which is no real character and is left
            // out. The counter is wider than 16 bits, so it cannot wrap round at the top.
            for (std::uint32_t c = first; c <= last && c != 0xFFFF; ++c)
            {
                std::uint32_t glyph = 0;
                // Without an offset the glyph is the character plus the delta, modulo 65536, which
                // lets a delta act as a negative number: 0x41 + 0xFFC2 gives 3.
                if (offset == 0)
                    glyph = (c + delta) & 0xFFFF;
                else
                {
                    // The offset counts from the position of its own entry in the offsets array,
                    // so the address starts there and then steps two bytes for each character of
                    // the segment.
                    const std::uint32_t g = Big(font, offsets + 2 * i + offset + 2 * (c - first), 2);
                    // A zero in the glyph array means that the character is missing. The delta
                    // must not be added then, or it would look like a real glyph.
                    glyph = g ? (g + delta) & 0xFFFF : 0;
                }
                // Glyph 0 is the font's placeholder for missing characters, so such characters do
                // not count as mapped.
                if (glyph != 0)
                    mapped.insert(c);
            }
        }
    }
    return mapped;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The table

TEST(UiResourceTable, HoldsTheTenImagesAndTheFontUnderTheirStoredNames)
{
    const auto resources = EmbeddedResources();
    // The font is the one entry beyond the images. Matching the total as well as each name leaves
    // no room for an unexpected resource.
    ASSERT_EQ(resources.size(), std::size(kImages) + 1);
    for (const ImageCase& image : kImages)
    {
        const EmbeddedResource* resource = FindStored(image.stored);
        ASSERT_NE(resource, nullptr) << image.stored;
        EXPECT_EQ(resource->type, "PNG");
        EXPECT_EQ(resource->language, 2057);
    }
    const EmbeddedResource* font = FindStored("\"ROBOTO-REGULAR.TTF\"");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->type, "TTF");
    EXPECT_EQ(font->language, 2057);
    // The quotes are part of the stored name: nine characters and two quotes make eleven.
    EXPECT_EQ(std::string_view("\"BG@2X.PNG\"").size(), 11u);
}

TEST(UiResourceTable, CarriesEachFileByteForByte)
{
    for (const EmbeddedResource& resource : EmbeddedResources())
    {
        // The committed files are named as an artist would; the stored names are their capitals.
        std::string found;
        // Reads the source tree, so this test needs the sources to be present where it runs.
        for (const auto& entry : fs::directory_iterator(std::string(DYX_SOURCE_DIR) + "/ui/resources"))
        {
            std::string upper = entry.path().filename().string();
            std::transform(upper.begin(), upper.end(), upper.begin(),
                           [](unsigned char c) { return std::toupper(c); });
            if ('"' + upper + '"' == resource.name)
                found = entry.path().string();
        }
        ASSERT_FALSE(found.empty()) << resource.name;
        const std::vector<unsigned char> file = ReadFile(found);
        // Tells an unreadable or empty file apart from a real difference in content before the
        // bytes are compared.
        ASSERT_GT(file.size(), 0u);
        EXPECT_TRUE(SameBytes(resource.bytes, file)) << resource.name;
    }
}

// Adds nothing to the base class; it gives the parameterised test its own name and its image case.
class UiEmbeddedImage : public ::testing::TestWithParam<ImageCase>
{
};

TEST_P(UiEmbeddedImage, HasTheSizeFormatAndFramesTheLayoutNeeds)
{
    const ImageCase& image = GetParam();
    const EmbeddedResource* resource = FindStored(image.stored);
    ASSERT_NE(resource, nullptr);
    const std::optional<PngInfo> png = ReadPngInfo(resource->bytes);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, image.width);
    EXPECT_EQ(png->height, image.height);
    EXPECT_EQ(png->colorType, image.colorType);
    EXPECT_EQ(png->hasTrns, image.trns);
    // Palettes may pack indices below 8 bits; RGBA is 8 bits a channel.
    EXPECT_TRUE(png->bitDepth == 8 || (image.colorType == 3 && png->bitDepth >= 1 && png->bitDepth < 8));

    // The frame count is looked up under the name the layout uses, without the scale suffix, while
    // the image itself is found under its stored name.
    EXPECT_EQ(EditorImageFrames(image.asked), image.frames);
    const LogicalSize frame =
        LogicalFrameSize(static_cast<int>(png->width), static_cast<int>(png->height), image.frames, 2);
    EXPECT_EQ(frame.width, image.frameWidth);
    EXPECT_EQ(frame.height, image.frameHeight);
    // Frames are whole pixel strips: the strip is frames x the frame's pixel height.
    EXPECT_EQ(png->height % static_cast<unsigned>(image.frames), 0u);
}

INSTANTIATE_TEST_SUITE_P(Images, UiEmbeddedImage, ::testing::ValuesIn(kImages),
                         [](const auto& info)
                         {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('@'));
                         });

TEST(UiEditorImages, ListsTheTenNamesInLayoutOrderWithTheirFrames)
{
    const auto images = EditorImages();
    ASSERT_EQ(images.size(), std::size(kImages));
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        EXPECT_EQ(images[i].name, kImages[i].asked);
        EXPECT_EQ(images[i].frames, kImages[i].frames);
    }
    EXPECT_EQ(EditorImageFrames("bg.png"), 0); // the layout's names are matched exactly
    EXPECT_EQ(EditorImageFrames("KNOB.png"), 0);
}

TEST(UiEditorImages, LogicalSizesTruncate)
{
    struct Case
    {
        // Strip size in pixels, frame count and image scale, then the logical frame size expected
        // from them.
        int w, h, frames, scale, frameW, frameH;
    };
    const Case cases[] = {
        {1911, 516, 1, 2, 955, 258},  // 955.5 wide truncates
        {302, 11041, 61, 2, 151, 90}, // 5520 / 61 = 90.49
        {83, 166, 2, 2, 41, 41},      // 41.5 each way
        {1911, 516, 1, 1, 1911, 516}, // found at scale 1
        {302, 11041, 61, 3, 100, 60}, // 3680 / 61
        {100, 400, 0, 2, 0, 0},       // no frames, no frame
        {100, 400, 4, 0, 0, 0},       // no scale, no size
    };
    for (const Case& c : cases)
    {
        const LogicalSize size = LogicalFrameSize(c.w, c.h, c.frames, c.scale);
        EXPECT_EQ(size.width, c.frameW) << c.w << "x" << c.h << " /" << c.scale;
        EXPECT_EQ(size.height, c.frameH) << c.w << "x" << c.h << " /" << c.scale;
    }
    // The strip keeps its full 5520 units, although 61 frames of 90 make only 5490. Frame
    // positions therefore cannot be found by adding up whole frame heights.
    EXPECT_EQ(LogicalStripSize(302, 11041, 2).height, 5520);
}

// ---------------------------------------------------------------------------------------------------
// PNG headers

class UiPngInfo : public ::testing::Test
{
protected:
    // A header-only PNG: signature, IHDR, optional extra chunks, then an empty IDAT. CRCs are not checked.
    static std::vector<unsigned char> Png(std::uint32_t w, std::uint32_t h, int colour,
                                          const std::vector<std::string>& before = {},
                                          const std::vector<std::string>& after = {})
    {
        std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        // Appends one chunk: a big-endian length, the four-letter type, the data and four zero
        // bytes in place of the CRC. The length counts the data only.
        auto chunk = [&bytes](const std::string& type, const std::vector<unsigned char>& data)
        {
            const auto n = static_cast<std::uint32_t>(data.size());
            for (int shift : {24, 16, 8, 0})
                bytes.push_back(static_cast<unsigned char>(n >> shift));
            bytes.insert(bytes.end(), type.begin(), type.end());
            bytes.insert(bytes.end(), data.begin(), data.end());
            bytes.insert(bytes.end(), 4, 0);
        };
        std::vector<unsigned char> ihdr;
        for (std::uint32_t v : {w, h})
            for (int shift : {24, 16, 8, 0})
                ihdr.push_back(static_cast<unsigned char>(v >> shift));
        // After width and height come bit depth 8, the colour type, and zeros for compression,
        // filter and interlace, which completes the 13 bytes of an IHDR.
        ihdr.insert(ihdr.end(), {8, static_cast<unsigned char>(colour), 0, 0, 0});
        chunk("IHDR", ihdr);
        for (const std::string& type : before)
            chunk(type, {1, 2, 3});
        // Empty, since only the position of the chunk matters: it separates the chunks that
        // describe the image from those that come too late.
        chunk("IDAT", {});
        for (const std::string& type : after)
            chunk(type, {1, 2, 3});
        chunk("IEND", {});
        return bytes;
    }
};

TEST_F(UiPngInfo, ReadsSizeColourTypeAndTransparencyBeforeTheImageData)
{
    // 70000 is 0x11170, more than 16 bits hold, so a reader that took only the low two bytes would
    // fail here.
    const auto plain = ReadPngInfo(Png(70000, 3, 3, {"PLTE"}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->width, 70000u);
    EXPECT_EQ(plain->height, 3u);
    EXPECT_EQ(plain->colorType, 3);
    EXPECT_EQ(plain->bitDepth, 8);
    EXPECT_FALSE(plain->hasTrns);

    // The same header with a tRNS before the image data; the chunk's presence is what sets the
    // flag, as its three bytes are arbitrary.
    const auto transparent = ReadPngInfo(Png(1, 1, 3, {"PLTE", "tRNS"}));
    ASSERT_TRUE(transparent);
    EXPECT_TRUE(transparent->hasTrns);
    // A tRNS after the image data is not the image's transparency.
    const auto late = ReadPngInfo(Png(1, 1, 3, {"PLTE"}, {"tRNS"}));
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->hasTrns);
}

TEST_F(UiPngInfo, RefusesWhatIsNotAWellFormedHeader)
{
    // 57 bytes long: 8 of signature, 25 of IHDR, 12 of IDAT and 12 of IEND. The cuts below keep 0
    // to 44 bytes, so the longest one still lacks the last byte of the IDAT.
    const std::vector<unsigned char> good = Png(4, 4, 6);
    ASSERT_TRUE(ReadPngInfo(good));

    std::vector<unsigned char> badSignature = good;
    badSignature[1] = 'Q';
    EXPECT_FALSE(ReadPngInfo(badSignature));

    // Cut anywhere before the IDAT chunk is complete.
    for (std::size_t n = 0; n < good.size() - 12; ++n)
        EXPECT_FALSE(ReadPngInfo(std::span(good).first(n))) << n;

    // A chunk claiming more bytes than there are.
    std::vector<unsigned char> overlong = good;
    // Byte 8 is the top byte of the IHDR length, which turns 13 into 0x7f00000d. The reader has to
    // compare that with the bytes that remain before using it.
    overlong[8] = 0x7f;
    EXPECT_FALSE(ReadPngInfo(overlong));
    // IHDR must come first.
    std::vector<unsigned char> renamed = good;
    // Bytes 12 to 15 hold the first chunk's type, after the signature and the length. The size and
    // data stay valid, so only the wrong type can cause the refusal.
    std::copy_n("tEXt", 4, renamed.begin() + 12);
    EXPECT_FALSE(ReadPngInfo(renamed));
}

// ---------------------------------------------------------------------------------------------------
// Scales and candidates

TEST(UiImageScale, TargetScaleRoundsTheScreenScaleUp)
{
    // Any fraction above a whole scale asks for the next one, with no tolerance: 1.0000001 gives
    // 2. Results stay between 1 and 16, and not-a-number gives 1. Infinity and 1e300 do not fit an
    // int, so the limit has to apply before the conversion.
    const std::pair<double, int> cases[] = {{1.0, 1},
                                            {0.5, 1},
                                            {1.0000001, 2},
                                            {1.25, 2},
                                            {1.5, 2},
                                            {2.0, 2},
                                            {2.01, 3},
                                            {2.5, 3},
                                            {3.0, 3},
                                            {4.2, 5},
                                            {0.0, 1},
                                            {-2.0, 1},
                                            {std::numeric_limits<double>::quiet_NaN(), 1},
                                            {std::numeric_limits<double>::infinity(), 16},
                                            {1e300, 16}};
    for (const auto& [screen, target] : cases)
        EXPECT_EQ(TargetScaleForScreen(screen), target) << screen;
}

TEST(UiImageScale, ScalesAreTriedTargetFirstThenFromThreeDown)
{
    // The target comes first, then 3, 2 and 1 without repeating it. A target outside that range is
    // tried once in front, as with 4, while 0 adds nothing.
    EXPECT_EQ(ImageScaleOrder(1), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(ImageScaleOrder(2), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(ImageScaleOrder(3), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(ImageScaleOrder(4), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(ImageScaleOrder(0), (std::vector<int>{3, 2, 1}));
}

TEST(UiImageScale, CandidatesCarryTheScaleBeforeTheExtension)
{
    // Scale 1 adds no suffix, so the name stays as asked.
    EXPECT_EQ(ImageCandidate("BG.png", 1), "BG.png");
    EXPECT_EQ(ImageCandidate("BG.png", 2), "BG@2x.png");
    EXPECT_EQ(ImageCandidate("BG.png", 3), "BG@3x.png");
    // Only the last dot starts the extension; earlier dots and the folder stay in front of the
    // suffix, and the extension keeps its case.
    EXPECT_EQ(ImageCandidate("art/knob.v2.JPEG", 2), "art/knob.v2@2x.JPEG");
    // Without an extension the suffix goes at the end. With nothing before the dot it goes in
    // front.
    EXPECT_EQ(ImageCandidate("plain", 2), "plain@2x");
    EXPECT_EQ(ImageCandidate(".png", 2), "@2x.png");
}

// ---------------------------------------------------------------------------------------------------
// Finding images and the font

// Each lookup runs in a fresh, empty working folder, since the file fallback reads relative paths.
class UiLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The working folder belongs to the whole process, so it is remembered here and put back
        // after each test. Tests that rely on it cannot run side by side in one process.
        mPrevious = fs::current_path();
        fs::current_path(mFolder.Path());
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time that goes away.
    void TearDown() override { fs::current_path(mPrevious); }

    // The name must exist in the table, as the pointer is used without a check. Use it only for
    // names that the table tests cover.
    static std::span<const unsigned char> Stored(std::string_view name) { return FindStored(name)->bytes; }

    TempFolder mFolder;
    fs::path mPrevious;
};

TEST_F(UiLookup, EveryTargetScaleEndsOnTheDoubleSizeResource)
{
    struct Case
    {
        int target;
        std::vector<std::string> tried;
    };
    const Case cases[] = {
        {1, {"BG.png", "BG@3x.png", "BG@2x.png"}},
        {2, {"BG@2x.png"}},
        {3, {"BG@3x.png", "BG@2x.png"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> tried;
        // The third argument collects the names tried, in order, up to and including the one that
        // matched.
        const auto found = LocateImage("BG.png", c.target, &tried);
        ASSERT_TRUE(found) << c.target;
        EXPECT_EQ(tried, c.tried) << c.target;
        EXPECT_EQ(found->scale, 2);
        EXPECT_FALSE(found->fromFile);
        // The opened name is the candidate in lower case and in quotes, not the stored spelling in
        // capitals.
        EXPECT_EQ(found->openedName, "\"bg@2x.png\"");
        EXPECT_TRUE(SameBytes(found->Bytes(), Stored("\"BG@2X.PNG\"")));
        EXPECT_EQ(found->Bytes().data(), Stored("\"BG@2X.PNG\"").data()); // used in place, not copied
    }
}

TEST_F(UiLookup, EveryLayoutImageIsFoundFromAnyScreen)
{
    for (const ImageCase& image : kImages)
        for (double screen : {1.0, 1.25, 2.0, 2.5})
        {
            // Goes through the same rounding as the editor: 1.25 becomes target 2 and 2.5 becomes
            // 3, yet each search ends on the 2x resource.
            const auto found = LocateImage(image.asked, TargetScaleForScreen(screen));
            ASSERT_TRUE(found) << image.asked << " at " << screen;
            EXPECT_TRUE(SameBytes(found->Bytes(), Stored(image.stored))) << image.asked;
            EXPECT_EQ(found->scale, 2);
        }
}

TEST_F(UiLookup, MatchingIgnoresCase)
{
    for (const char* name : {"sknob.png", "SKNOB.PNG", "sKnOb.PnG", "SKNOB.png"})
    {
        std::vector<std::string> tried;
        const auto found = LocateImage(name, 2, &tried);
        ASSERT_TRUE(found) << name;
        EXPECT_TRUE(SameBytes(found->Bytes(), Stored("\"SKNOB@2X.PNG\""))) << name;
        EXPECT_EQ(found->openedName, "\"sknob@2x.png\"");
        // The first candidate must match whatever the spelling; a second entry would mean that the
        // search had gone on to another scale.
        EXPECT_EQ(tried.size(), 1u);
    }
    // A name that already carries the suffix matches at its own scale-1 candidate.
    const auto direct = LocateImage("bg@2X.png", 1);
    ASSERT_TRUE(direct);
    EXPECT_TRUE(SameBytes(direct->Bytes(), Stored("\"BG@2X.PNG\"")));
}

TEST_F(UiLookup, NamesWithoutAMatchGiveNothingAfterTryingEveryScale)
{
    std::vector<std::string> tried;
    // No image is called KNOB, although several names end in it, so a partial match is not enough.
    EXPECT_FALSE(LocateImage("KNOB.png", 1, &tried));
    EXPECT_EQ(tried, (std::vector<std::string>{"KNOB.png", "KNOB@3x.png", "KNOB@2x.png"}));
    // The extension is part of the match: a JPEG of the same name is another resource type.
    EXPECT_FALSE(LocateImage("BG.jpg", 2));
    EXPECT_FALSE(LocateImage("", 2));
}

TEST_F(UiLookup, OnlyImageExtensionsAreLookedUp)
{
    // The font exists as a resource, and a file of the name exists too; neither is an image.
    WriteFile("notes.txt", {1, 2, 3});
    for (const char* name :
         {"Roboto-Regular.ttf", "ROBOTO-REGULAR.TTF", "notes.txt", "BG", "BG.gif", "BG.pn"})
    {
        std::vector<std::string> tried;
        EXPECT_FALSE(LocateImage(name, 1, &tried)) << name;
        // An empty list shows that the extension is checked before any candidate is built, so
        // neither the resource nor the file is considered.
        EXPECT_TRUE(tried.empty()) << name;
    }
}

TEST_F(UiLookup, AFileStandsInWhereNoResourceMatches)
{
    // Different contents for the two files, so the bytes show which one was opened.
    const std::vector<unsigned char> one = {10, 20, 30};
    const std::vector<unsigned char> three = {3, 3, 3, 3};
    WriteFile("PANEL.png", one);
    WriteFile("PANEL@3x.png", three);
    WriteFile("photo.jpeg", one);

    std::vector<std::string> tried;
    // At target 1 the plain name is the first candidate, so the 3x file is not reached.
    auto found = LocateImage("PANEL.png", 1, &tried);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->fromFile);
    EXPECT_EQ(found->fileBytes, one);
    EXPECT_TRUE(SameBytes(found->Bytes(), one));
    EXPECT_EQ(found->scale, 1);
    EXPECT_EQ(found->openedName, "PANEL.png");
    EXPECT_EQ(tried, (std::vector<std::string>{"PANEL.png"}));

    tried.clear();
    // The order for target 2 is 2, 3, 1. There is no 2x file, so the 3x file wins before the plain
    // name is tried, and the scale reported is 3.
    found = LocateImage("PANEL.png", 2, &tried);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->fileBytes, three);
    EXPECT_EQ(found->scale, 3);
    EXPECT_EQ(tried, (std::vector<std::string>{"PANEL@2x.png", "PANEL@3x.png"}));

    // Only the plain file exists, so the search runs through the 2x and 3x names first and reports
    // scale 1.
    found = LocateImage("photo.jpeg", 2);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->scale, 1);
    EXPECT_EQ(found->fileBytes, one);

    // A path that is a folder is no file.
    fs::create_directory("FOLDER.png");
    EXPECT_FALSE(LocateImage("FOLDER.png", 1));
}

TEST_F(UiLookup, ResourcesComeBeforeFilesOfTheSameCandidate)
{
    // The bytes are not a PNG. The lookup hands over what it finds without reading it as an image,
    // so short markers are enough to tell files from resources.
    WriteFile("BG@2x.png", {1, 2, 3});
    WriteFile("BG.png", {4, 5, 6});

    // At target 2 the first candidate is a resource; the file of that name is never read.
    auto found = LocateImage("BG.png", 2);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->fromFile);
    EXPECT_TRUE(SameBytes(found->Bytes(), Stored("\"BG@2X.PNG\"")));

    // At target 1 the first candidate, BG.png, has no resource, so its file wins.
    found = LocateImage("BG.png", 1);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->fromFile);
    EXPECT_EQ(found->fileBytes, (std::vector<unsigned char>{4, 5, 6}));
}

TEST_F(UiLookup, TheFontIsFoundByItsFileName)
{
    for (const char* name : {"Roboto-Regular.ttf", "roboto-regular.TTF"})
    {
        const auto font = LocateFont(name);
        ASSERT_TRUE(font) << name;
        EXPECT_FALSE(font->fromFile);
        EXPECT_EQ(font->openedName, "\"roboto-regular.ttf\"");
        // The same address, not just equal bytes: the font is used from the compiled-in data
        // without a copy.
        EXPECT_EQ(font->Bytes().data(), Stored("\"ROBOTO-REGULAR.TTF\"").data());
        // A TrueType outline font: version 1.0 in the offset table.
        const auto bytes = font->Bytes();
        // Stops the test before the four version bytes are indexed in data that is too short.
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_TRUE(bytes[0] == 0 && bytes[1] == 1 && bytes[2] == 0 && bytes[3] == 0);
    }
    // No scale suffix is tried for fonts, and an image is no font.
    EXPECT_FALSE(LocateFont("Roboto-Regular@2x.ttf"));
    // The extension passes as a font, but no resource or file has this full name.
    EXPECT_FALSE(LocateFont("BG@2x.png.ttf"));
    EXPECT_FALSE(LocateFont("Missing.ttf"));

    // Fonts fall back to files as images do. Five bytes are enough, since the lookup does not
    // check that they form a font.
    WriteFile("Other.ttf", {0, 1, 0, 0, 9});
    const auto other = LocateFont("Other.ttf");
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->fromFile);
    EXPECT_EQ(other->fileBytes, (std::vector<unsigned char>{0, 1, 0, 0, 9}));
}

TEST(UiFont, HasAGlyphForEveryCharacterTheValueBubbleWrites)
{
    const EmbeddedResource* font = FindStored("\"ROBOTO-REGULAR.TTF\"");
    ASSERT_NE(font, nullptr);
    const std::set<char32_t> mapped = MappedCharacters(font->bytes);
    // Without this, a font whose character map could not be found would fail once for every
    // character below.
    ASSERT_FALSE(mapped.empty());
    EXPECT_EQ(mapped.count(U'\u00b5'), 1u); // micro, kept for units beyond ours
    EXPECT_EQ(mapped.count(U'\u2212'), 1u); // minus
    for (char32_t c = U' '; c <= U'~'; ++c)
        EXPECT_EQ(mapped.count(c), 1u) << static_cast<std::uint32_t>(c);
    // The font is a subset: letters beyond Latin-1 were left out.
    EXPECT_EQ(mapped.count(U'\u0100'), 0u);
    EXPECT_EQ(mapped.count(U'\u4e00'), 0u);

    // The bubble writes a parameter's display text, a blank and its label, at any value.
    const DYX plugin;
    // A set, so each character is checked once however many texts contain it.
    std::set<char> written;
    for (int i = 0; i < plugin.NParams(); ++i)
    {
        const IParam& p = *plugin.GetParam(i);
        // Samples each parameter at 201 points from 0 to 1 in steps of 0.005, so that the digits,
        // signs and words its display text uses turn up.
        for (int step = 0; step <= 200; ++step)
        {
            std::string text;
            p.FormatDisplay(step / 200., true, text);
            text += ' ';
            text += p.EffectiveLabel();
            // Parameter names are added to the same set, so the font must cover them too.
            text += p.GetName();
            written.insert(text.begin(), text.end());
        }
    }
    // Guards against an empty or tiny set, with which the loop below would pass without testing
    // much.
    ASSERT_GT(written.size(), 20u);
    // Looks up each byte as a character of its own, which suits single-byte text. The cast keeps
    // bytes above 0x7F from becoming negative.
    for (char c : written)
        EXPECT_EQ(mapped.count(static_cast<unsigned char>(c)), 1u) << "no glyph for '" << c << "'";
}

// ---------------------------------------------------------------------------------------------------
// dyx resources

class UiResourcesCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the test body, so a build without the tool reports these
        // tests as skipped, not failed.
        if (ToolPath().empty())
            GTEST_SKIP() << "this tree was built without the dyx tool";
    }
    // Runs the tool in an empty temporary folder, so its output cannot depend on files that happen
    // to lie around.
    ToolRun Run(const std::vector<std::string>& args) { return RunTool(args, mFolder.Path()); }

    TempFolder mFolder;
};

TEST_F(UiResourcesCommand, JsonListsEveryResourceWithItsImageFacts)
{
    const ToolRun run = Run({"resources", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json list = nlohmann::json::parse(run.out);
    ASSERT_TRUE(list.is_array());
    // The same count as the table linked into this test, so the tool and the test must be built
    // from the same resources.
    ASSERT_EQ(list.size(), EmbeddedResources().size());

    for (const ImageCase& image : kImages)
    {
        // Entries are found by stored name, quotes included, so the order of the list does not
        // matter.
        const auto entry = std::find_if(list.begin(), list.end(),
                                        [&](const nlohmann::json& e) { return e["name"] == image.stored; });
        ASSERT_NE(entry, list.end()) << image.stored;
        EXPECT_EQ((*entry)["type"], "PNG");
        EXPECT_EQ((*entry)["language"], 2057);
        EXPECT_EQ((*entry)["bytes"], FindStored(image.stored)->bytes.size());
        EXPECT_EQ((*entry)["width"], image.width);
        EXPECT_EQ((*entry)["height"], image.height);
        EXPECT_EQ((*entry)["colorType"], image.colorType);
        EXPECT_EQ((*entry)["trns"], image.trns);
        EXPECT_EQ((*entry)["frames"], image.frames);
        EXPECT_EQ((*entry)["frameWidth"], image.frameWidth);
        EXPECT_EQ((*entry)["frameHeight"], image.frameHeight);
    }

    const auto font =
        std::find_if(list.begin(), list.end(),
                     [](const nlohmann::json& e) { return e["name"] == "\"ROBOTO-REGULAR.TTF\""; });
    ASSERT_NE(font, list.end());
    EXPECT_EQ((*font)["type"], "TTF");
    EXPECT_EQ((*font)["bytes"], FindStored("\"ROBOTO-REGULAR.TTF\"")->bytes.size());
    // The image keys must be present with a null value, not left out: the list is const, so
    // looking up a key cannot add it.
    for (const char* key : {"width", "height", "colorType", "trns", "frames", "frameWidth", "frameHeight"})
        EXPECT_TRUE((*font)[key].is_null()) << key;
}

TEST_F(UiResourcesCommand, TableShowsOneLinePerResource)
{
    const ToolRun run = Run({"resources"});
    ASSERT_EQ(run.status, 0) << run.err;
    // One line for each resource and one for the heading: 12 line ends for the 11 resources.
    EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')),
              EmbeddedResources().size() + 1);
    EXPECT_NE(run.out.find("\"NEEDLE@2X.PNG\""), std::string::npos);
    // Frame sizes in logical units: 151 x 90 is one needle frame and 41 x 41 one frame of the SW
    // switch.
    EXPECT_NE(run.out.find("151 x 90"), std::string::npos);
    EXPECT_NE(run.out.find("41 x 41"), std::string::npos);
    EXPECT_NE(run.out.find("\"ROBOTO-REGULAR.TTF\""), std::string::npos);

    // Asking for help counts as success, and the text has to mention the JSON option.
    const ToolRun help = Run({"resources", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--json"), std::string::npos);
}

} // namespace dyx::test
