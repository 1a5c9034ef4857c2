// `dyx editor` in a real X window, driven as a person drives it: the pointer and keyboard through
// xdotool on an Xvfb server of the test's own, the results read from the window's pixels and from the
// preset the tool saves. Only in a tree built with the tool.
#ifdef DYX_TEST_HAVE_APP

// GoogleTest before Xlib, whose macros (None, Bool ...) would otherwise rename its names.
#include <gtest/gtest.h>

#include "app/presets/PresetChunk.h"
#include "bindings/aax/HostSimulator.h"
#include "plugin/DYX.h"
#include "tests/support/Polling.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/Xdotool.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dyx
{
namespace
{

using namespace std::chrono_literals;
using test::PollUntil;

struct Rect
{
    int l, t, r, b;
    bool Contains(int x, int y) const { return x >= l && x < r && y >= t && y < b; }
};

constexpr Rect kMeterFace{366, 26, 571, 151};
constexpr Rect kNeedle{391, 59, 542, 149};
constexpr Rect kPower{865, 112, 906, 153};

// A picture of a window: 0xRRGGBB per pixel.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s)
{
    return PollUntil(done, limit, 20ms);
}

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class X11EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (test::ToolPath().empty())
            GTEST_SKIP() << "built without the dyx tool";
        if (!server.Running())
            GTEST_SKIP() << server.Error();
    }

    // Starts `dyx editor` with these options and waits for its window to show the editor.
    void Start(std::vector<std::string> options)
    {
        options.insert(options.begin(), "editor");
        tool.emplace(options, folder.Path());
        ASSERT_TRUE(tool->Started());
        ASSERT_TRUE(WaitFor([&] { return FindWindow(); })) << "no DYX window appeared";
        // Drawn once the background is on screen: the window starts black.
        ASSERT_TRUE(WaitFor([&] { return Shot().At(480, 10) != 0; })) << "the editor never drew";
    }

    bool FindWindow()
    {
        Display* d = server.Connection();
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
            return false;
        for (unsigned int i = 0; i < count && !window; ++i)
        {
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(d, children[i], &name) && name)
            {
                if (std::string(name).rfind("DYX", 0) == 0 &&
                    XGetWindowAttributes(d, children[i], &attributes) && attributes.map_state == IsViewable)
                {
                    window = children[i];
                    title = name;
                }
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return window != 0;
    }

    std::pair<int, int> Size()
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(server.Connection(), window, &attributes);
        return {attributes.width, attributes.height};
    }

    // What the window shows now, as the X server holds it.
    Picture Shot()
    {
        Picture picture;
        const auto [w, h] = Size();
        XImage* image = XGetImage(server.Connection(), window, 0, 0, static_cast<unsigned>(w),
                                  static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (!image)
            return picture;
        picture.width = w;
        picture.height = h;
        picture.pixels.resize(static_cast<std::size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                picture.pixels[static_cast<std::size_t>(y * w + x)] =
                    static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff);
        XDestroyImage(image);
        return picture;
    }

    // What the window shows once it has stopped changing: the same picture twice, a few of the
    // editor's display ticks apart (it redraws at most every 20 ms).
    Picture Settled()
    {
        Picture last = Shot();
        Picture now;
        EXPECT_TRUE(WaitFor(
            [&]
            {
                std::this_thread::sleep_for(60ms);
                now = Shot();
                const bool same = now.pixels == last.pixels;
                last = now;
                return same;
            }))
            << "the window never stopped changing";
        return now;
    }

    // The window manager's close: WM_DELETE_WINDOW sent to the tool's window.
    void CloseWindow() { test::SendWindowManagerClose(server.Connection(), window); }

    test::ToolEnd End()
    {
        test::ToolEnd end = tool->Wait();
        EXPECT_TRUE(end.exited) << end.err;
        EXPECT_EQ(end.status, 0) << end.err;
        return end;
    }

    double SavedValue(int index)
    {
        double value = -1.;
        EXPECT_TRUE(preset::ReadValue(ReadFile(folder / "saved.dyxstate"), index, value));
        return value;
    }

    // Pixels that differ between two pictures of the same size, inside and outside `areas`.
    static std::pair<int, int> Changes(const Picture& a, const Picture& b, const std::vector<Rect>& areas)
    {
        int inside = 0, outside = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (a.At(x, y) != b.At(x, y))
                {
                    bool in = false;
                    for (const Rect& r : areas)
                        in = in || r.Contains(x, y);
                    (in ? inside : outside)++;
                }
        return {inside, outside};
    }

    // Room for the window to grow to twice its size, and below it for upward drags.
    test::XvfbServer server{2400, 1400};
    test::TempFolder folder;
    test::Xdotool xdotool{folder.Path()};
    std::optional<test::ToolProcess> tool;
    Window window = 0;
    std::string title;
};

TEST_F(X11EditorTest, DraggingInputUpByItsQuarterSweepSavesFifteenDecibels)
{
    Start({"--save-state", folder / "saved.dyxstate", "--screen-scale", "1"});
    // Lower on the screen, so that the pointer can travel 113 pixels up from the knob.
    XMoveWindow(server.Connection(), window, 0, 400);
    XSync(server.Connection(), False);
    const Picture before = Shot();
    // 113 pixels are a quarter of the big knob's sweep (four times its height).
    xdotool({"mousemove", "192", "496", "mousedown", "1", "mousemove_relative", "--", "0", "-113", "mouseup",
             "1"});
    EXPECT_TRUE(WaitFor([&] { return Changes(before, Shot(), {}).second > 0; }));
    // The pointer was held: it is back where the press began.
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    XQueryPointer(server.Connection(), window, &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    EXPECT_EQ(rootX, 192);
    EXPECT_EQ(rootY, 496);
    EXPECT_EQ(title, "DYX");
    CloseWindow();
    End();
    EXPECT_EQ(SavedValue(kInput), 15.);
}

TEST_F(X11EditorTest, PowerSwitchChangesBothBypassPicturesAndCtrlQSaves)
{
    Start({"--save-state", folder / "saved.dyxstate", "--screen-scale", "1"});
    xdotool({"mousemove", "5", "5"});
    const Picture before = Settled();
    xdotool({"mousemove", "885", "132", "click", "1"});
    ASSERT_TRUE(WaitFor(
        [&]
        {
            const Picture now = Shot();
            return Changes(before, now, {kPower}).first > 0 && Changes(before, now, {kMeterFace}).first > 0;
        }));
    const Picture after = Settled();
    // Only the two controls of the parameter changed (the needle lies on the face).
    EXPECT_EQ(Changes(before, after, {kPower, kMeterFace}).second, 0);
    // The face outside the needle changed, not only the needle.
    int faceChanges = 0;
    for (int y = kMeterFace.t; y < kMeterFace.b; ++y)
        for (int x = kMeterFace.l; x < kMeterFace.r; ++x)
            faceChanges += !kNeedle.Contains(x, y) && before.At(x, y) != after.At(x, y);
    EXPECT_GT(faceChanges, 1000);
    xdotool({"key", "ctrl+q"});
    End();
    EXPECT_EQ(SavedValue(kBypass), 0.);
}

TEST_F(X11EditorTest, CornerDragGrowsTheHostWindowAndSigtermStillSaves)
{
    Start({"--save-state", folder / "saved.dyxstate", "--screen-scale", "1"});
    ASSERT_EQ(Size(), std::make_pair(955, 258));
    xdotool({"mousemove", "950", "253", "mousedown", "1", "mousemove", "1400", "380", "mouseup", "1"});
    // min(1400 / 950, 380 / 253) = 1.4737: trunc(955 x 1.4737) = 1407.
    ASSERT_TRUE(WaitFor([&] { return Size().first > 1300; })) << Size().first;
    EXPECT_NEAR(Size().first, 1407, 1);
    EXPECT_NEAR(Size().second, 380, 1);
    EXPECT_TRUE(WaitFor([&] { return Shot().At(1300, 300) != 0; })) << "the grown window is not drawn";
    tool->Signal(SIGTERM);
    End();
    preset::EditorBlock block;
    ASSERT_TRUE(preset::ReadEditorBlock(ReadFile(folder / "saved.dyxstate"), block));
    EXPECT_EQ(block.width, 955);
    EXPECT_NEAR(block.scale, 1400.f / 950.f, 1e-3f);
}

// The desktop's Xft.dpi resource, as xrdb sets it.
void SetDpiResource(Display* d, const std::string& dpi)
{
    const std::string resources = "Xft.dpi:\t" + dpi + "\n";
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(d, False);
}

TEST_F(X11EditorTest, ScreenScaleFollowsTheXftDpiResourceWhileOpen)
{
    SetDpiResource(server.Connection(), "144");
    Start({});
    // Opened at the whole-number part of 1.5, then the first ticks take 1.5 itself.
    ASSERT_TRUE(WaitFor([&] { return Size() == std::make_pair(1432, 387); })) << Size().first;
    SetDpiResource(server.Connection(), "96");
    ASSERT_TRUE(WaitFor([&] { return Size() == std::make_pair(955, 258); })) << Size().first;
    EXPECT_TRUE(WaitFor([&] { return Shot().At(900, 10) != 0; }));
    tool->Signal(SIGINT);
    End();
}

TEST_F(X11EditorTest, AnXftDpiBeyondWhatDisplaysHaveIsHeldToTheScreenScaleLimits)
{
    struct Case
    {
        const char* dpi;
        std::pair<int, int> size;
    };
    const Case cases[] = {
        {"384", {3820, 1032}},                      // 4: the largest screen scale
        {"9600", {3820, 1032}},                     // 100 would wrap a 16-bit window size
        {"1e30", {3820, 1032}}, {"24", {477, 129}}, // 0.25: held to 0.5
        {"48", {477, 129}},                         // 0.5 itself
        {"0", {955, 258}},                          // no number a display has: as if unset
        {"-96", {955, 258}},    {"nan", {955, 258}}, {"96", {955, 258}},
    };
    Start({});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dpi);
        SetDpiResource(server.Connection(), c.dpi);
        EXPECT_TRUE(WaitFor([&] { return Size() == c.size; })) << Size().first << " x " << Size().second;
    }
    tool->Signal(SIGINT);
    End();
}

// The names in the folder other than those the test made.
std::vector<std::string> Without(std::vector<std::string> names, const std::vector<std::string>& made)
{
    std::erase_if(names,
                  [&](const std::string& n) { return std::find(made.begin(), made.end(), n) != made.end(); });
    return names;
}

TEST_F(X11EditorTest, AnXServerThatGoesAwaySavesTheSessionFirst)
{
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(2, 44100.), 0);
    ASSERT_EQ(host.SetParameterNormalised("1", .75), 0); // Input
    std::vector<std::uint8_t> chunk;
    ASSERT_EQ(host.GetChunk(chunk), 0);
    std::ofstream(folder / "start.dyxstate", std::ios::binary)
        .write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    Start({"--state", folder / "start.dyxstate", "--save-state", folder / "saved.dyxstate"});
    // Nothing is written before there is something to save.
    EXPECT_EQ(Without(folder.Names(), {"start.dyxstate"}), std::vector<std::string>{});
    server.Kill();
    const test::ToolEnd end = End();
    EXPECT_NE(end.err.find("X server"), std::string::npos) << end.err;
    EXPECT_EQ(Without(folder.Names(), {"start.dyxstate"}), std::vector<std::string>{"saved.dyxstate"});
    double expected = 0.;
    ASSERT_TRUE(preset::ReadValue(chunk, kInput, expected));
    EXPECT_EQ(SavedValue(kInput), expected);
}

TEST_F(X11EditorTest, EndingsThatCannotSaveLeaveNoFileBehind)
{
    for (const int signal : {SIGKILL, SIGUSR1})
    {
        SCOPED_TRACE(signal);
        Start({"--save-state", folder / "saved.dyxstate"});
        tool->Signal(signal);
        const test::ToolEnd end = tool->Wait();
        EXPECT_EQ(end.signal, signal);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{});
        window = 0;
    }
}

TEST_F(X11EditorTest, WindowShowsWhatTheSnapshotOfTheSameStateShows)
{
    // A preset with a few values away from their defaults.
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(2, 44100.), 0);
    ASSERT_EQ(host.SetParameterNormalised("1", .4), 0);  // Input
    ASSERT_EQ(host.SetParameterNormalised("5", 1.), 0);  // Ratio
    ASSERT_EQ(host.SetParameterNormalised("13", 1.), 0); // Interstage
    ASSERT_EQ(host.SetParameterNormalised("14", 1.), 0); // Oversampling
    std::vector<std::uint8_t> chunk;
    ASSERT_EQ(host.GetChunk(chunk), 0);
    std::ofstream(folder / "look.dyxstate", std::ios::binary)
        .write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));

    const test::ToolRun snap =
        test::RunTool({"snapshot", folder / "snap.png", "--state", folder / "look.dyxstate"}, folder.Path());
    ASSERT_EQ(snap.status, 0) << snap.err;
    Start({"--state", folder / "look.dyxstate", "--screen-scale", "1"});
    EXPECT_EQ(title, "DYX \xE2\x80\x94 look.dyxstate");
    cairo_surface_t* png = cairo_image_surface_create_from_png((folder / "snap.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const int w = cairo_image_surface_get_width(png);
    const int h = cairo_image_surface_get_height(png);
    const unsigned char* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    // The pixels of the window that differ from the snapshot; -1 while it has another size.
    const auto differingFromTheSnapshot = [&](const Picture& shown)
    {
        if (shown.width != w || shown.height != h)
            return -1;
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const std::uint32_t p =
                    reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xffffff;
                differing += p != shown.At(x, y);
            }
        return differing;
    };

    // The pointer away from the panel: once the editor has seen it leave, the window shows the snapshot.
    xdotool({"mousemove", "5", "5"});
    Picture shown;
    WaitFor([&] { return differingFromTheSnapshot(shown = Shot()) == 0; });
    CloseWindow();
    End();

    ASSERT_EQ(w, shown.width);
    ASSERT_EQ(h, shown.height);
    const int differing = differingFromTheSnapshot(shown);
    cairo_surface_destroy(png);
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace dyx

#endif
