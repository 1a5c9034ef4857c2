// `dyx snapshot` run as a user runs it: the picture's size at the scales, and every parameter's
// change showing only inside the rectangles of the controls bound to it.
#ifdef DYX_TEST_HAVE_APP

#include "bindings/aax/HostSimulator.h"
#include "tests/support/ToolRunner.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

// Runs the tool's snapshot command and inspects the PNG files it leaves: their size, which pixels
// differ between two runs, and whether a refused run leaves any file. The fixture's Snapshot runs
// the command in its own folder, and Take adds the expectation of exit status 0 and decodes the
// result into a Png. State files come from PresetWithBlock, which patches the start of a chunk
// obtained from a HostSimulator. A Rect is in pixels of the unscaled 955 by 258 picture, its left
// and top edges inside and its right and bottom edges outside.
struct Rect
{
    int l, t, r, b;
    bool Contains(int x, int y) const { return x >= l && x < r && y >= t && y < b; }
};

struct Png
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// A file that is missing or cannot be decoded gives a Png of 0 by 0 with no pixels, so callers
// notice a failure through their size checks.
Png LoadPng(const std::string& path)
{
    Png png;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
    {
        png.width = cairo_image_surface_get_width(surface);
        png.height = cairo_image_surface_get_height(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < png.height; ++y)
        {
            // Rows are found by the stride, which may be larger than the width times four; copying
            // row by row leaves any padding out, so pixels is indexed by y * width + x.
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            png.pixels.insert(png.pixels.end(), row, row + png.width);
        }
    }
    // Cairo returns a surface object even on failure, so it is destroyed on both paths. The pixel
    // data belongs to it and has to be copied before this.
    cairo_surface_destroy(surface);
    return png;
}

class SnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running at all.
        if (ToolPath().empty())
            GTEST_SKIP() << "built without the dyx tool";
    }
    ToolRun Snapshot(const std::string& name, std::vector<std::string> options)
    {
        // The options are taken by value because the command and the output path are put in front
        // of them here.
        options.insert(options.begin(), {"snapshot", folder / name});
        return RunTool(options, folder.Path());
    }
    Png Take(const std::string& name, const std::vector<std::string>& options)
    {
        const ToolRun run = Snapshot(name, options);
        // An EXPECT, since GoogleTest's ASSERT macros cannot be used in a function that returns a
        // value. After a failed run the load still happens and yields whatever is at that path.
        EXPECT_EQ(run.status, 0) << run.err;
        return LoadPng(folder / name);
    }
    // A preset whose editor block holds this draw scale.
    std::string PresetWithScale(float scale) { return PresetWithBlock(955, 258, scale); }
    // A preset whose editor block holds this record.
    std::string PresetWithBlock(std::int32_t w, std::int32_t h, float scale)
    {
        HostSimulator host;
        EXPECT_EQ(host.Instantiate(2, 44100.), 0);
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(host.GetChunk(bytes), 0);
        // The block is the chunk's first 12 bytes: width at 0, height at 4, scale at 8, in the
        // machine's byte order. The chunk must be at least that long; the rest of it stays as the
        // host returned it.
        std::memcpy(bytes.data(), &w, 4);
        std::memcpy(bytes.data() + 4, &h, 4);
        std::memcpy(bytes.data() + 8, &scale, 4);
        // One fixed name: a second call in the same test overwrites the preset of the first, so
        // each has to be used before the next is made.
        const std::string path = folder / "scaled.dyxstate";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    TempFolder folder;
};

struct SizeCase
{
    std::vector<std::string> options;
    int width;
    int height;
};

class SnapshotSize : public SnapshotTest, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(SnapshotSize, IsTheWindowsPhysicalSize)
{
    const Png png = Take("size.png", GetParam().options);
    EXPECT_EQ(png.width, GetParam().width);
    EXPECT_EQ(png.height, GetParam().height);
}

// Expected sizes are 955 by 258 times both scales, with the fraction dropped, not rounded: 1.25 *
// 0.75 = 0.9375 gives 895.3 by 241.9, expected as 895 by 241.
INSTANTIATE_TEST_SUITE_P(
    Scales, SnapshotSize,
    ::testing::Values(SizeCase{{}, 955, 258},
                      SizeCase{{"--screen-scale", "1.5", "--draw-scale", "2"}, 2865, 774},
                      SizeCase{{"--draw-scale", "0.5"}, 477, 129}, SizeCase{{"--draw-scale", "2"}, 1910, 516},
                      SizeCase{{"--screen-scale", "1.25", "--draw-scale", "0.75"}, 895, 241}));

TEST_F(SnapshotTest, DrawScaleGivenWinsOverTheStatesAndTheStatesIsTakenOtherwise)
{
    const std::string preset = PresetWithScale(2.f);
    EXPECT_EQ(Take("state.png", {"--state", preset}).width, 1910);
    EXPECT_EQ(Take("given.png", {"--state", preset, "--draw-scale", "1"}).width, 955);
}

// A block counts only if its size and scale are acceptable together. The 477 by 516 record at
// scale 1 shows the plain 955 by 258 panel, with neither its width nor its height carried over.
TEST_F(SnapshotTest, AnEditorBlockTheEditorNeverWritesIsIgnoredAsAWhole)
{
    struct Case
    {
        std::int32_t width;
        std::int32_t height;
        float scale;
        int shownWidth; // the picture, with and without --draw-scale 2
        int shownHeight;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {955, 258, 1.5f, 1432, 387},                              // the editor's own: taken
        {955, 258, 0.5f, 477, 129},        {0, 0, 0.f, 955, 258}, // not set
        {477, 516, 1.f, 955, 258}, // the aspect broken: half the panel cropped, blank below
        {1910, 516, 1.f, 955, 258},        {-1, -1, -1.f, 955, 258},
        {INT_MAX, INT_MAX, inf, 955, 258}, {0, 0, std::numeric_limits<float>::quiet_NaN(), 955, 258},
        {955, 258, 3.f, 955, 258}, // a scale the editor never takes
        {955, 0, 0.f, 955, 258},   // a short chunk's block
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.scale);
        const std::string preset = PresetWithBlock(c.width, c.height, c.scale);
        // Each round writes the same two picture names, and the tool refuses an existing file
        // without --force.
        const Png state = Take("state.png", {"--state", preset, "--force"});
        // The case's expected size applies to this picture, taken without --draw-scale; with it,
        // every case expects 1910 by 516.
        EXPECT_EQ(std::make_pair(state.width, state.height), std::make_pair(c.shownWidth, c.shownHeight));
        // --draw-scale takes the panel's own size with it, whatever the state held.
        const Png given = Take("given.png", {"--state", preset, "--draw-scale", "2", "--force"});
        EXPECT_EQ(std::make_pair(given.width, given.height), std::make_pair(1910, 516));
    }
}

struct ChangeCase
{
    std::string name;
    std::vector<std::string> options;
    std::vector<Rect> areas; // where the picture may change, and must
};

// Named in test output by its name alone (GoogleTest would otherwise print the struct's bytes,
// padding included).
void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SnapshotChange : public SnapshotTest, public ::testing::WithParamInterface<ChangeCase>
{
};

// Compares a default picture with one taken under the case's options, pixel by pixel. A difference
// outside all the areas fails the test, and so does an area without any difference, so a case
// needs a value that looks different from the default.
TEST_P(SnapshotChange, ShowsOnlyInsideTheControlsOfTheParameter)
{
    const ChangeCase& c = GetParam();
    const Png plain = Take("plain.png", {});
    const Png changed = Take("changed.png", c.options);
    ASSERT_EQ(plain.pixels.size(), changed.pixels.size());
    // Two failed loads would also match in size, with nothing to compare.
    ASSERT_FALSE(plain.pixels.empty());
    std::vector<int> inside(c.areas.size());
    int outside = 0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x)
        {
            const std::size_t i = static_cast<std::size_t>(y * plain.width + x);
            if (plain.pixels[i] == changed.pixels[i])
                continue;
            bool in = false;
            for (std::size_t a = 0; a < c.areas.size(); ++a)
                if (c.areas[a].Contains(x, y))
                {
                    // The search goes on after a hit, so a pixel where areas overlap counts for
                    // each of them.
                    ++inside[a];
                    in = true;
                }
            outside += !in;
        }
    EXPECT_EQ(outside, 0);
    for (std::size_t a = 0; a < c.areas.size(); ++a)
        EXPECT_GT(inside[a], 0) << "area " << a << " did not change";
}

// Bypass is expected to change both of these areas. The Needle case's smaller rectangle lies
// within the meter face.
constexpr Rect kMeterFace{366, 26, 571, 151};
constexpr Rect kPower{865, 112, 906, 153};

INSTANTIATE_TEST_SUITE_P(
    Parameters, SnapshotChange,
    ::testing::Values(ChangeCase{"Input", {"--set", "Input=30"}, {{136, 40, 249, 153}}},
                      ChangeCase{"Output", {"--set", "Output=-10"}, {{690, 40, 803, 153}}},
                      ChangeCase{"Attack", {"--set", "Attack=1.5"}, {{603, 19, 669, 85}}},
                      ChangeCase{"Mix", {"--set", "Mix=50"}, {{757, 190, 807, 240}}},
                      ChangeCase{"Ratio", {"--set", "Ratio=8:1"}, {{276, 27, 326, 77}}},
                      ChangeCase{"Bypass", {"--set", "Bypass=0"}, {kMeterFace, kPower}},
                      ChangeCase{"Oversampling", {"--set", "Oversampling=1"}, {{536, 192, 690, 209}}},
                      ChangeCase{"Interstage", {"--set", "Interstage=1"}, {{60, 29, 102, 71}}},
                      ChangeCase{"Sidechain", {"--set", "Sidechain=1"}, {{865, 192, 906, 233}}},
                      ChangeCase{"Needle", {"--meter", "1"}, {{391, 59, 542, 149}}},
                      ChangeCase{"Highlight", {"--highlight", "Mix=2"}, {{757, 190, 807, 240}}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// Every refusal must exit with 2 and explain itself on stderr. Each entry needs at least two
// strings, because the checks below read options[0] and options[1].
TEST_F(SnapshotTest, RefusesWhatItCannotShow)
{
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--draw-scale", "3"},
                                                    {"--draw-scale", "0"},
                                                    {"--draw-scale", "nan"},
                                                    {"--screen-scale", "0"},
                                                    {"--screen-scale", "100"},
                                                    {"--highlight", "Nothing=1"},
                                                    {"--highlight", "Input=4"},
                                                    {"--highlight", "Input"},
                                                    {"--set", "Input=loud"},
                                                    {"--meter", "inf"},
                                                    {"--meter", "nan"},
                                                    {"--meter", "-inf"},
                                                    {"--meter", ""},
                                                    {"--meter", "0.5x"},
                                                    {"--draw-scale", ""},
                                                    {"--screen-scale", ""}})
    {
        const ToolRun run = Snapshot("refused.png", options);
        EXPECT_EQ(run.status, 2) << options[0] << " " << options[1] << ": " << run.err;
        EXPECT_FALSE(run.err.empty());
        // The message quotes what was given, never a number the tool made of it.
        if (options[1].empty())
        {
            // An empty argument read as a number could turn into 0 and be reported as such; the
            // message must not contain that.
            EXPECT_EQ(run.err.find(" 0:"), std::string::npos) << run.err;
        }
    }
    // Checked once after all the refusals: none of them may have left a picture or any other file
    // behind.
    EXPECT_TRUE(folder.Names().empty());
}

TEST_F(SnapshotTest, NeverReplacesAFileWithoutForce)
{
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the tool runs.
    std::ofstream(folder / "kept.png") << "precious";
    EXPECT_EQ(Snapshot("kept.png", {}).status, 2);
    std::ifstream in(folder / "kept.png");
    std::string text;
    in >> text;
    // Extraction stops at whitespace, which is enough for this one-word content; a file emptied by
    // the tool would leave text empty and fail here.
    EXPECT_EQ(text, "precious");
    EXPECT_EQ(Snapshot("kept.png", {"--force"}).status, 0);
    // The old text would load as a picture of width 0, so this width shows that --force really
    // replaced the file.
    EXPECT_EQ(LoadPng(folder / "kept.png").width, 955);
}

} // namespace

} // namespace dyx::test

#endif
