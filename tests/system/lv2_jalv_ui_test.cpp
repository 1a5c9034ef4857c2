// DYX's editor in a real LV2 host, used as a person uses it: jalv.gtk3 (which embeds X11 user
// interfaces through suil) on an Xvfb server and a dummy JACK server of the test's own, the pointer
// and keyboard driven with xdotool, the window read back with ImageMagick's import and the plug-in's
// ports and state read from the state the host saves through its own "Save" dialog.
#ifdef DYX_TEST_HAVE_APP

// GoogleTest before Xlib, whose macros (None, Bool ...) would otherwise rename its names.
#include <gtest/gtest.h>

#include "bindings/lv2shared/LV2URIs.h"
#include "tests/support/JackWait.h"
#include "tests/support/LV2TestHost.h"
#include "tests/support/Polling.h"
#include "tests/support/Process.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/Xdotool.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace dyx::test
{

namespace
{

using namespace std::chrono_literals;

// The Input knob and the needle's area in the panel's logical units.
constexpr int kInputKnobX = 136 + 56;
constexpr int kInputKnobY = 40 + 56;
struct Area
{
    int l, t, r, b;
};
constexpr Area kNeedle{391, 59, 542, 149};

template <typename Done> bool WaitUntil(Done done, std::chrono::milliseconds limit)
{
    return PollUntil(done, limit, 100ms);
}

// The number after `pset:value` in the port block of `symbol` of a state.ttl jalv wrote; NaN when
// it is not there.
double SavedPortValue(const std::string& ttl, const std::string& symbol)
{
    const std::size_t at = ttl.find("lv2:symbol \"" + symbol + "\"");
    if (at == std::string::npos)
        return std::nan("");
    const std::size_t value = ttl.find("pset:value ", at);
    if (value == std::string::npos)
        return std::nan("");
    return std::strtod(ttl.c_str() + value + 11, nullptr);
}

// The state chunk's bytes from a state.ttl jalv wrote (base64 between triple quotes after the
// chunk's property); empty when there is none.
std::vector<std::uint8_t> SavedChunk(const std::string& ttl)
{
    std::vector<std::uint8_t> bytes;
    const std::size_t property = ttl.find("dyx#chunk>");
    const std::size_t open = ttl.find("\"\"\"", property);
    if (property == std::string::npos || open == std::string::npos)
        return bytes;
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t at = open + 3; at < ttl.size() && ttl[at] != '"' && ttl[at] != '='; ++at)
    {
        const std::size_t digit = alphabet.find(ttl[at]);
        if (digit == std::string::npos)
            continue; // line breaks
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return bytes;
}

// Width, height and draw scale at the start of a chunk.
std::tuple<std::int32_t, std::int32_t, float> EditorBlockOf(const std::vector<std::uint8_t>& chunk)
{
    std::int32_t width = 0, height = 0;
    float scale = 0.f;
    if (chunk.size() >= 12)
    {
        std::memcpy(&width, chunk.data(), 4);
        std::memcpy(&height, chunk.data() + 4, 4);
        std::memcpy(&scale, chunk.data() + 8, 4);
    }
    return {width, height, scale};
}

class LV2JalvUI : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With the sanitizer runtime preloaded, jalv.gtk3 hangs before it prints anything (GTK's
        // start-up); the user interface's own checks under the sanitizers are in lv2_ui_module_test.
        if (std::string(DYX_SANITIZER_RUNTIME).size() > 0)
            GTEST_SKIP() << "jalv.gtk3 does not start with the sanitizer runtime preloaded";
        for (const char* program : {"jackd", "jack_wait", "jalv.gtk3", "xdotool", "import", "env"})
            if (FindProgram(program).empty())
                GTEST_SKIP() << program << " is not installed (tools/setup.sh installs it)";
        if (!server.Running())
            GTEST_SKIP() << server.Error();
        ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();

        jackEnvironment = {"JACK_DEFAULT_SERVER=" + jackServer, "JACK_NO_AUDIO_RESERVATION=1", "LD_PRELOAD="};
        jackd.emplace("jackd",
                      std::vector<std::string>{"--no-realtime", "-n", jackServer, "-d", "dummy", "-r",
                                               "48000", "-p", "256"},
                      folder / "jackd.log", jackEnvironment);
        ASSERT_TRUE(jackd->Started());
        const ProgramRun wait = WaitForJackServer(folder.Path(), jackEnvironment);
        ASSERT_EQ(wait.out, "running\n") << wait.err << jackd->Output();
    }

    void TearDown() override
    {
        StopHost();
        if (jackd)
            jackd->Stop();
    }

    // Starts jalv.gtk3 on the stereo plug-in in the test's folder, with these options, and waits
    // for the editor's window to show the panel.
    void StartHost(const std::vector<std::string>& options)
    {
        std::vector<std::string> environment = LV2ToolEnvironment();
        for (const std::string& entry :
             {"JACK_DEFAULT_SERVER=" + jackServer, std::string("JACK_NO_START_SERVER=1"),
              std::string("JACK_NO_AUDIO_RESERVATION=1"), "HOME=" + folder.Path(),
              std::string("NO_AT_BRIDGE=1"), std::string("GTK_THEME=Adwaita")})
            environment.push_back(entry);
        std::vector<std::string> args = {"-C", folder.Path(), "jalv.gtk3", "--jack-name", client, "-x"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(kLV2StereoURI);
        host.emplace("env", args, folder / ("jalv" + std::to_string(++hostRuns) + ".log"), environment);
        ASSERT_TRUE(host->Started());
        ASSERT_TRUE(WaitUntil([&] { return FindEditor(); }, 30s)) << host->Output();
        // Drawn once the panel is on screen (at any scale): the window starts black.
        ASSERT_TRUE(WaitUntil([&] { return Pixel(Grab(), 200, 5) != 0; }, 15s));
    }

    void StopHost()
    {
        if (host)
            host->Stop(5s);
        host.reset();
        editor = 0;
    }

    // The editor's window: class "dyx", mapped.
    bool FindEditor()
    {
        editor = xdotool.Search({"--onlyvisible", "--classname", "^dyx$"});
        return editor != 0;
    }

    std::pair<int, int> EditorSize()
    {
        if (!editor)
            return {0, 0};
        XWindowAttributes attributes{};
        XGetWindowAttributes(server.Connection(), editor, &attributes);
        return {attributes.width, attributes.height};
    }

    // The editor's window as the X server shows it, through ImageMagick's import.
    std::string Grab()
    {
        const std::string path = folder / "grab.png";
        const ProgramRun run = RunProgram("import", {"-window", std::to_string(editor), path}, folder.Path());
        return run.status == 0 ? path : std::string();
    }

    // 0 for a picture that cannot be read or a point outside it.
    static std::uint32_t Pixel(const std::string& png, int x, int y)
    {
        if (png.empty())
            return 0;
        cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
        std::uint32_t pixel = 0;
        if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(image) &&
            y < cairo_image_surface_get_height(image))
        {
            cairo_surface_flush(image);
            pixel = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image) +
                                                           y * cairo_image_surface_get_stride(image))[x] &
                    0xffffff;
        }
        cairo_surface_destroy(image);
        return pixel;
    }

    // A window's pixels as the X server holds them (0xRRGGBB); empty when it cannot be read.
    std::vector<std::uint32_t> Pixels(unsigned long window)
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(server.Connection(), window, &attributes) ||
            attributes.map_state != IsViewable)
            return {};
        XImage* image = XGetImage(server.Connection(), window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (!image)
            return {};
        std::vector<std::uint32_t> pixels;
        pixels.reserve(static_cast<std::size_t>(attributes.width * attributes.height));
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
                pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff));
        XDestroyImage(image);
        return pixels;
    }

    // Waits until the window shows the same drawn picture twice, a few of GTK's frames apart:
    // mapped, laid out and painted.
    bool WaitUntilSteady(unsigned long window)
    {
        std::vector<std::uint32_t> last = Pixels(window);
        return WaitUntil(
            [&]
            {
                std::this_thread::sleep_for(100ms);
                std::vector<std::uint32_t> now = Pixels(window);
                // A window not drawn yet is one colour, and as steady as a drawn one.
                const bool drawn =
                    std::adjacent_find(now.begin(), now.end(), std::not_equal_to<>()) != now.end();
                const bool steady = drawn && now == last;
                last = std::move(now);
                return steady;
            },
            15s);
    }

    // Waits until the window's picture differs from `before`: GTK has seen what the pointer did
    // (the focused field's cursor, a button lit under the pointer).
    bool WaitUntilChangedFrom(unsigned long window, const std::vector<std::uint32_t>& before)
    {
        return WaitUntil(
            [&]
            {
                const std::vector<std::uint32_t> now = Pixels(window);
                return !now.empty() && now != before;
            },
            10s);
    }

    // A press at (x, y) of the editor, a vertical drag by dy in small steps, the release.
    void Drag(int x, int y, int dx, int dy)
    {
        // Pauses around the press and release: the editor reads its events at the host's idle calls
        // (30 a second in jalv), and a press that comes with the first motion into a control can
        // reach it before the control under the pointer is known.
        xdotool({"mousemove", "--window", std::to_string(editor), std::to_string(x), std::to_string(y)});
        std::this_thread::sleep_for(150ms);
        xdotool({"mousedown", "1"});
        std::this_thread::sleep_for(100ms);
        constexpr int kSteps = 10;
        for (int i = 0; i < kSteps; ++i)
        {
            xdotool({"mousemove_relative", "--", std::to_string(dx / kSteps), std::to_string(dy / kSteps)});
            std::this_thread::sleep_for(30ms);
        }
        xdotool({"mouseup", "1"});
        std::this_thread::sleep_for(150ms);
    }

    // The host's File > Save (Ctrl+S): its dialog takes a new folder's name in the test's folder.
    // Returns the saved state.ttl's text.
    std::string SaveStateThroughTheHost(const std::string& name)
    {
        xdotool({"mousemove", "--window", std::to_string(editor), "10", "10"});
        xdotool({"key", "ctrl+s"});
        unsigned long dialog = 0;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                dialog = xdotool.Search({"--onlyvisible", "--name", "^Save State$"});
                return dialog != 0;
            },
            15s));
        if (!dialog)
            return {};
        EXPECT_TRUE(WaitUntilSteady(dialog)) << "the dialog never settled";
        // The name field has the focus while the pointer is over the dialog (no window manager).
        XWindowAttributes attributes{};
        XGetWindowAttributes(server.Connection(), dialog, &attributes);
        const std::vector<std::uint32_t> unfocused = Pixels(dialog);
        xdotool({"mousemove", "--window", std::to_string(dialog), std::to_string(attributes.width / 2),
                 std::to_string(attributes.height / 2)});
        EXPECT_TRUE(WaitUntilChangedFrom(dialog, unfocused)) << "the name field never showed the focus";
        xdotool({"type", name});
        EXPECT_TRUE(WaitUntilSteady(dialog)) << "the dialog never showed the name";
        // The "Save" button sits in the dialog's bottom-right corner. GTK takes a click on a button
        // only once it has seen the pointer over it, which it shows by lighting the button.
        const std::vector<std::uint32_t> unlit = Pixels(dialog);
        xdotool({"mousemove", "--window", std::to_string(dialog), std::to_string(attributes.width - 50),
                 std::to_string(attributes.height - 24)});
        EXPECT_TRUE(WaitUntilChangedFrom(dialog, unlit)) << "the Save button never lit up";
        xdotool({"click", "1"});
        const std::string ttl = folder / (name + "/state.ttl");
        std::string text;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                text = ReadWholeFile(ttl);
                return text.find("dyx#chunk") != std::string::npos;
            },
            15s))
            << host->Output();
        return text;
    }

    XvfbServer server;
    TempFolder folder;
    Xdotool xdotool{folder.Path()};
    const std::string jackServer = "dyx-ui-test-" + std::to_string(::getpid());
    const std::string client = "dyxui" + std::to_string(::getpid());
    std::vector<std::string> jackEnvironment;
    std::optional<BackgroundProgram> jackd;
    std::optional<BackgroundProgram> host;
    int hostRuns = 0;
    unsigned long editor = 0;
};

} // namespace

TEST_F(LV2JalvUI, ShowsTheEditorAt955By258AsASnapshotOfTheSameStateShowsIt)
{
    StartHost({"-c", "input=30", "-c", "ratio=2", "-c", "mix=40", "-c", "interstage=1"});
    EXPECT_EQ(EditorSize(), std::make_pair(955, 258));
    const ProgramRun snap =
        RunProgram(ToolPath(),
                   {"snapshot", folder / "snap.png", "--set", "Input=30", "--set", "Ratio=2", "--set",
                    "Mix=40", "--set", "Interstage=1", "--meter", "1"},
                   folder.Path());
    ASSERT_EQ(snap.status, 0) << snap.err;
    cairo_surface_t* snapshot = cairo_image_surface_create_from_png((folder / "snap.png").c_str());
    ASSERT_EQ(cairo_surface_status(snapshot), CAIRO_STATUS_SUCCESS);

    // The pixels that differ from the snapshot everywhere but under the needle, whose reading follows
    // the running plug-in (silence here, which the snapshot's reading of 1 stands for, but the first
    // blocks may differ); -1 when the window's picture cannot be read or has another size.
    int compared = 0;
    const auto differingFromTheSnapshot = [&]
    {
        cairo_surface_t* shown = cairo_image_surface_create_from_png(Grab().c_str());
        int differing = -1;
        if (cairo_surface_status(shown) == CAIRO_STATUS_SUCCESS &&
            cairo_image_surface_get_width(shown) == cairo_image_surface_get_width(snapshot) &&
            cairo_image_surface_get_height(shown) == cairo_image_surface_get_height(snapshot))
        {
            cairo_surface_flush(shown);
            differing = 0;
            compared = 0;
            for (int y = 0; y < 258; ++y)
                for (int x = 0; x < 955; ++x)
                {
                    if (x >= kNeedle.l && x < kNeedle.r && y >= kNeedle.t && y < kNeedle.b)
                        continue;
                    const auto at = [x, y](cairo_surface_t* s)
                    {
                        return reinterpret_cast<const std::uint32_t*>(
                                   cairo_image_surface_get_data(s) +
                                   y * cairo_image_surface_get_stride(s))[x] &
                               0xffffff;
                    };
                    ++compared;
                    differing += at(shown) != at(snapshot);
                }
        }
        cairo_surface_destroy(shown);
        return differing;
    };

    // The pointer away from the panel: once the editor has seen it leave, no mouse-over, no bubble.
    xdotool({"mousemove", "1270", "1010"});
    int differing = -1;
    WaitUntil(
        [&]
        {
            differing = differingFromTheSnapshot();
            return differing == 0;
        },
        10s);
    cairo_surface_destroy(snapshot);
    EXPECT_GT(compared, 200000);
    EXPECT_EQ(differing, 0);
}

TEST_F(LV2JalvUI, AKnobDragReachesThePortAndTheScaleSurvivesClosingAndReopening)
{
    StartHost({});
    ASSERT_EQ(EditorSize(), std::make_pair(955, 258));

    // Upwards raises Input; the corner handle, dragged up and left, makes the panel smaller.
    Drag(kInputKnobX, kInputKnobY, 0, -60);
    Drag(950, 254, -290, -80);
    ASSERT_TRUE(WaitUntil([&] { return EditorSize().first < 700; }, 10s));
    const std::pair<int, int> size = EditorSize();
    const int width = size.first;
    const int height = size.second;
    EXPECT_NEAR(static_cast<double>(width) / height, 955. / 258., 0.02);

    // The host's state holds the chunk, whose editor block is the panel's new scale. The editor tells
    // the plug-in at its next idle call and the plug-in takes it with its next block, so a save made
    // before that still holds the old scale: saved again (a new folder each time) until it holds the new.
    std::string savedName;
    std::string saved;
    for (int attempt = 1; attempt <= 5; ++attempt)
    {
        savedName = "saved" + std::to_string(attempt);
        saved = SaveStateThroughTheHost(savedName);
        if (static_cast<int>(955 * std::get<2>(EditorBlockOf(SavedChunk(saved)))) == width)
            break;
    }
    const double input = SavedPortValue(saved, "input");
    EXPECT_GT(input, 3.) << saved;
    EXPECT_LE(input, 60.) << saved;
    const auto [blockWidth, blockHeight, blockScale] = EditorBlockOf(SavedChunk(saved));
    EXPECT_EQ(blockWidth, 955) << saved;
    EXPECT_EQ(blockHeight, 258);
    EXPECT_EQ(static_cast<int>(955 * blockScale), width);
    StopHost();

    // Reopened with that state: the same size (once the plug-in has answered the editor's
    // question), and the knob where it was left.
    StartHost({"-l", folder / savedName});
    EXPECT_TRUE(WaitUntil([&] { return EditorSize() == std::make_pair(width, height); }, 10s))
        << EditorSize().first << " x " << EditorSize().second;
    const std::string again = SaveStateThroughTheHost("again");
    EXPECT_EQ(SavedPortValue(again, "input"), input);
}

} // namespace dyx::test

#endif
