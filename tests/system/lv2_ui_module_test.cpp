// The LV2 user-interface module as a host loads it: dlopen'ed from the installed bundle, instantiated
// in a parent window on an Xvfb server of the test's own and driven through its descriptor, its idle
// and show interfaces and the host's features, the pointer through xdotool. Also what the module
// holds: the editor and the parameter table, not the processing chain.

// GoogleTest before Xlib, whose macros (None, Bool ...) would otherwise rename its names.
#include <gtest/gtest.h>

#include "bindings/lv2shared/LV2EditorBlockMessages.h"
#include "bindings/lv2shared/LV2PortLayout.h"
#include "bindings/lv2shared/LV2URIs.h"
#include "plugin/DYXParameters.h"
#include "tests/support/LV2TestHost.h"
#include "tests/support/Process.h"
#include "tests/support/ThreadCount.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/Xdotool.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <cfloat>
#include <chrono>
#include <cstring>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace dyx::test
{

namespace
{

using namespace std::chrono_literals;
using EditorState = IEditorDelegate::EditorState;

std::string UIModulePath()
{
    return InstalledLV2Path() + "/dyx.lv2/dyx_ui.so";
}

// What the user interface told the host, in order.
struct HostCall
{
    enum class Kind
    {
        kWrite,
        kTouch,
        kResize,
    };
    Kind kind;
    std::uint32_t port = 0;          // kWrite, kTouch
    std::uint32_t format = 0;        // kWrite
    std::vector<std::uint8_t> bytes; // kWrite
    bool grabbed = false;            // kTouch
    int width = 0;                   // kResize
    int height = 0;
    float Float() const
    {
        float v = 0.f;
        if (bytes.size() == sizeof v)
            std::memcpy(&v, bytes.data(), sizeof v);
        return v;
    }
};

// The module, loaded as a host loads it, with a recording host around one user interface.
class LV2UIModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();
        if (!server.Running())
            GTEST_SKIP() << server.Error();
        Display* d = server.Connection();
        parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1200, 600, 0, 0, 0);
        XMapWindow(d, parent);
        XSync(d, False);
    }

    void TearDown() override
    {
        Close();
        if (parent)
            XDestroyWindow(server.Connection(), parent);
        if (module)
            dlclose(module);
    }

    const LV2UI_Descriptor* Load()
    {
        module = dlopen(UIModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return nullptr;
        const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(module, "lv2ui_descriptor"));
        return entry ? entry(0) : nullptr;
    }

    // Instantiates the user interface for the stereo plug-in with the host's features: the parent
    // window unless `embedded` is false, and ui:scaleFactor when > 0.
    void Open(bool embedded = true, float scaleFactor = 0.f)
    {
        descriptor = Load();
        ASSERT_NE(descriptor, nullptr) << dlerror();
        features.clear();
        features.push_back({LV2_URID__map, host.MapFeature()});
        if (embedded)
            features.push_back(
                {LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))});
        features.push_back({LV2_UI__resize, &resize});
        features.push_back({LV2_UI__touch, &touch});
        options.clear();
        if (scaleFactor != 0.f) // NaN included
        {
            factor = scaleFactor;
            options.push_back({LV2_OPTIONS_INSTANCE, 0, host.Map(LV2_UI__scaleFactor), sizeof(float),
                               host.Map(LV2_ATOM__Float), &factor});
        }
        options.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
        features.push_back({LV2_OPTIONS__options, options.data()});
        std::vector<const LV2_Feature*> list;
        for (const LV2_Feature& f : features)
            list.push_back(&f);
        list.push_back(nullptr);
        ui = descriptor->instantiate(descriptor, kLV2StereoURI, (InstalledLV2Path() + "/dyx.lv2/").c_str(),
                                     Write, this, &widget, list.data());
        ASSERT_NE(ui, nullptr);
        idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idle, nullptr);
    }

    void Close()
    {
        if (ui)
            descriptor->cleanup(ui);
        ui = nullptr;
    }

    // The host's idle calls at its own pace, for a while.
    int Idle(int times = 5)
    {
        int closed = 0;
        for (int i = 0; i < times; ++i)
        {
            closed = idle->idle(ui);
            if (closed)
                break;
            std::this_thread::sleep_for(20ms);
        }
        return closed;
    }

    void PortEvent(const std::string& symbol, float value)
    {
        descriptor->port_event(ui, Port(symbol), sizeof value, 0, &value);
    }

    std::uint32_t Port(const std::string& symbol) const
    {
        for (int p = 0; p < layout.PortCount(); ++p)
            if (layout.Ports()[static_cast<std::size_t>(p)].symbol == symbol)
                return static_cast<std::uint32_t>(p);
        return 0xffffffffu;
    }

    Window EditorWindow() const { return static_cast<Window>(reinterpret_cast<std::uintptr_t>(widget)); }

    std::pair<int, int> Size(Window w) const
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(server.Connection(), w, &attributes);
        return {attributes.width, attributes.height};
    }

    // The pixels of a window's area as the X server holds them.
    std::vector<unsigned long> Pixels(Window w, int x, int y, int width, int height) const
    {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(server.Connection(), w, x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                pixels.push_back(XGetPixel(image, i, j));
        XDestroyImage(image);
        return pixels;
    }

    // The editor block messages the user interface wrote to the control port.
    std::vector<std::pair<LV2EditorBlockMessages::Kind, EditorState>> BlockMessages()
    {
        std::vector<std::pair<LV2EditorBlockMessages::Kind, EditorState>> found;
        for (const HostCall& call : calls)
        {
            if (call.kind != HostCall::Kind::kWrite || call.port != Port("control"))
                continue;
            EXPECT_EQ(call.format, host.Map(LV2_ATOM__eventTransfer));
            EditorState block;
            const auto kind = messages.Read(reinterpret_cast<const LV2_Atom*>(call.bytes.data()),
                                            static_cast<std::uint32_t>(call.bytes.size()), block);
            found.emplace_back(kind, block);
        }
        return found;
    }

    void SendBlock(const EditorState& block)
    {
        alignas(8) std::uint8_t bytes[128];
        LV2_Atom_Forge forge;
        messages.InitForge(forge);
        lv2_atom_forge_set_buffer(&forge, bytes, sizeof bytes);
        ASSERT_TRUE(messages.WriteSet(forge, block));
        const auto* atom = reinterpret_cast<const LV2_Atom*>(bytes);
        descriptor->port_event(ui, Port("notify"), lv2_atom_total_size(atom),
                               host.Map(LV2_ATOM__eventTransfer), atom);
    }

    static void Write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format,
                      const void* buffer)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        static_cast<LV2UIModule*>(controller)
            ->calls.push_back(
                {HostCall::Kind::kWrite, port, format, std::vector<std::uint8_t>(bytes, bytes + size)});
    }

    XvfbServer server;
    TempFolder folder;
    Xdotool xdotool{folder.Path()};
    LV2TestHost host;
    DYXParameterList params;
    const LV2PortLayout layout{LV2Variant::kStereo, params};
    const LV2EditorBlockMessages messages{*host.MapFeature()};
    Window parent = 0;
    void* module = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    std::vector<LV2_Feature> features;
    std::vector<LV2_Options_Option> options;
    float factor = 0.f;
    std::vector<HostCall> calls;
    LV2UI_Resize resize{this, [](LV2UI_Feature_Handle self, int w, int h)
                        {
                            static_cast<LV2UIModule*>(self)->calls.push_back(
                                {HostCall::Kind::kResize, 0, 0, {}, false, w, h});
                            return 0;
                        }};
    LV2UI_Touch touch{
        this, [](LV2UI_Feature_Handle self, uint32_t port, bool grabbed) {
            static_cast<LV2UIModule*>(self)->calls.push_back({HostCall::Kind::kTouch, port, 0, {}, grabbed});
        }};
};

} // namespace

TEST(LV2UIModuleContents, ExportsOnlyItsDescriptorAndHoldsNoSignalProcessing)
{
    ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();
    if (FindProgram("nm").empty())
        GTEST_SKIP() << "nm is not installed (binutils)";
    const ProgramRun exported = RunProgram("nm", {"-D", "--defined-only", UIModulePath()}, "/");
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::set<std::string> names;
    std::istringstream lines(exported.out);
    for (std::string address, type, name; lines >> address >> type >> name;)
        names.insert(name);
    EXPECT_EQ(names, std::set<std::string>{"lv2ui_descriptor"}) << exported.out;

    // Every symbol, local ones included: the chain's blocks are in the plug-in's module only.
    const std::string plugin = InstalledLV2Path() + "/dyx.lv2/dyx.so";
    const ProgramRun all = RunProgram("nm", {"-C", UIModulePath()}, "/");
    const ProgramRun pluginAll = RunProgram("nm", {"-C", plugin}, "/");
    ASSERT_EQ(all.status, 0) << all.err;
    ASSERT_EQ(pluginAll.status, 0) << pluginAll.err;
    for (const char* symbol :
         {"dyx::Biquad::", "dyx::HalfbandFir::", "dyx::DYXCOMP::", "dyx::compressor::",
          "dyx::DYX::RenderBlock", "dyx::gInterstageCurves", "dyx::gHalfbandCoeffs", "dyx::IPlugProcessor::"})
    {
        EXPECT_EQ(all.out.find(symbol), std::string::npos) << symbol;
        EXPECT_NE(pluginAll.out.find(symbol), std::string::npos) << symbol;
    }
    EXPECT_NE(all.out.find("dyx::DeclareDYXParameters"), std::string::npos);
    EXPECT_NE(all.out.find("dyx::LayoutEditor"), std::string::npos);
}

TEST_F(LV2UIModule, LoadsAndUnloadsAHundredTimesLeavingNoThreadAndNoWindowBehind)
{
    const int threads = ThreadCount();
    for (int round = 0; round < 100; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_NE(EditorWindow(), 0u);
        EXPECT_EQ(Idle(2), 0);
        PortEvent("input", 12.f);
        PortEvent("meter", 0.5f);
        EXPECT_EQ(Idle(1), 0);
        EXPECT_EQ(ThreadCount(), threads);
        Close();
        ASSERT_EQ(dlclose(module), 0);
        module = nullptr;
        EXPECT_EQ(ThreadCount(), threads);
    }
    // Every editor window went with its user interface.
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XSync(server.Connection(), False);
    ASSERT_TRUE(XQueryTree(server.Connection(), parent, &root, &up, &children, &count));
    if (children)
        XFree(children);
    EXPECT_EQ(count, 0u);
}

TEST_F(LV2UIModule, OpensInTheParentAtTheEditorsSizeAndTellsTheHost)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NE(EditorWindow(), 0u);
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(server.Connection(), EditorWindow(), &root, &up, &children, &count));
    if (children)
        XFree(children);
    EXPECT_EQ(up, parent);
    EXPECT_EQ(Size(EditorWindow()), std::make_pair(955, 258));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().kind, HostCall::Kind::kResize);
    EXPECT_EQ(std::make_pair(calls.front().width, calls.front().height), std::make_pair(955, 258));
    // The plug-in is asked for the stored block, once.
    const auto sent = BlockMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, LV2EditorBlockMessages::Kind::kGet);
}

TEST_F(LV2UIModule, TheHostsScaleFactorScalesTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Open(true, 2.f));
    EXPECT_EQ(Size(EditorWindow()), std::make_pair(1910, 516));
}

TEST_F(LV2UIModule, AScaleFactorBeyondWhatDisplaysHaveIsHeldToTheLimits)
{
    struct Case
    {
        float scaleFactor;
        std::pair<int, int> size; // after the first display ticks
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {4.f, {3820, 1032}},     {16.f, {3820, 1032}}, // 552 MB of window and images unlimited
        {34.3f, {3820, 1032}},   {1e6f, {3820, 1032}}, // would wrap X's 16-bit sizes
        {1e30f, {3820, 1032}},                         // beyond what an int holds
        {FLT_MAX, {3820, 1032}}, {0.5f, {477, 129}},   {0.1f, {477, 129}},
        {-2.f, {955, 258}}, // says nothing: the display's own scale (1 on this server)
        {inf, {955, 258}},       {-inf, {955, 258}},   {std::numeric_limits<float>::quiet_NaN(), {955, 258}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scaleFactor);
        ASSERT_NO_FATAL_FAILURE(Open(true, c.scaleFactor));
        EXPECT_EQ(Idle(3), 0);
        EXPECT_EQ(Size(EditorWindow()), c.size);
        Close();
        dlclose(module);
        module = nullptr;
        calls.clear();
    }
}

TEST_F(LV2UIModule, ADragWritesRealValuesBetweenTouchGrabAndRelease)
{
    if (FindProgram("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed";
    ASSERT_NO_FATAL_FAILURE(Open());
    // The host's value first: the drag starts from it.
    PortEvent("input", 30.f);
    Idle();
    calls.clear();
    const std::string window = std::to_string(EditorWindow());
    xdotool({"mousemove", "--window", window, "192", "96"});
    xdotool({"mousedown", "1"});
    Idle();
    for (int i = 0; i < 5; ++i)
    {
        xdotool({"mousemove_relative", "--", "0", "-8"});
        Idle(2);
    }
    xdotool({"mouseup", "1"});
    Idle();

    const std::uint32_t input = Port("input");
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().kind, HostCall::Kind::kTouch);
    EXPECT_EQ(calls.front().port, input);
    EXPECT_TRUE(calls.front().grabbed);
    EXPECT_EQ(calls.back().kind, HostCall::Kind::kTouch);
    EXPECT_EQ(calls.back().port, input);
    EXPECT_FALSE(calls.back().grabbed);
    float last = 30.f;
    int writes = 0;
    for (std::size_t i = 1; i + 1 < calls.size(); ++i)
    {
        const HostCall& call = calls[i];
        ASSERT_EQ(call.kind, HostCall::Kind::kWrite);
        ASSERT_EQ(call.port, input);
        EXPECT_EQ(call.format, 0u);
        // Real values in the port's range, rising with the upward drag.
        EXPECT_GT(call.Float(), last);
        EXPECT_LE(call.Float(), 60.f);
        last = call.Float();
        ++writes;
    }
    EXPECT_GE(writes, 3);
}

TEST_F(LV2UIModule, TheMeterPortMovesTheNeedle)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    PortEvent("meter", 1.f);
    Idle();
    const auto atOne = Pixels(EditorWindow(), 391, 59, 151, 90);
    PortEvent("meter", 0.f);
    Idle();
    const auto atZero = Pixels(EditorWindow(), 391, 59, 151, 90);
    ASSERT_FALSE(atOne.empty());
    EXPECT_NE(atOne, atZero);
    PortEvent("meter", 1.f);
    Idle();
    EXPECT_EQ(Pixels(EditorWindow(), 391, 59, 151, 90), atOne);
}

TEST_F(LV2UIModule, TakesTheStoredBlockAndReportsEveryResizeBack)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    SendBlock({955, 258, 1.5f});
    Idle();
    EXPECT_EQ(Size(EditorWindow()), std::make_pair(1432, 387));
    EXPECT_EQ(calls.back().kind, HostCall::Kind::kResize);
    EXPECT_EQ(std::make_pair(calls.back().width, calls.back().height), std::make_pair(1432, 387));
    // Taken from the plug-in: nothing to send back.
    EXPECT_EQ(BlockMessages().size(), 1u);

    // The host resizes its window: the panel scales to fit and the plug-in hears of it.
    const auto* hostResize = static_cast<const LV2UI_Resize*>(descriptor->extension_data(LV2_UI__resize));
    ASSERT_NE(hostResize, nullptr);
    EXPECT_EQ(hostResize->ui_resize(ui, 764, 400), 0);
    Idle();
    EXPECT_EQ(Size(EditorWindow()), std::make_pair(764, 206));
    const auto sent = BlockMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].first, LV2EditorBlockMessages::Kind::kSet);
    EXPECT_EQ(sent[1].second.width, 955);
    EXPECT_EQ(sent[1].second.height, 258);
    EXPECT_FLOAT_EQ(sent[1].second.scale, 0.8f);

    // A block of zeros (nothing stored) leaves the editor as it is.
    SendBlock({0, 0, 0.f});
    Idle();
    EXPECT_EQ(Size(EditorWindow()), std::make_pair(764, 206));
}

TEST_F(LV2UIModule, ShownWithoutAParentItIsATopLevelWindowThatTheUserCloses)
{
    ASSERT_NO_FATAL_FAILURE(Open(false));
    // A host that gives no parent (a linter instantiating with the required features only) still
    // gets a widget: the window of its own, open from the start; showing it changes nothing.
    EXPECT_NE(widget, nullptr);
    const auto* show =
        static_cast<const LV2UI_Show_Interface*>(descriptor->extension_data(LV2_UI__showInterface));
    ASSERT_NE(show, nullptr);
    ASSERT_EQ(show->show(ui), 0);
    EXPECT_EQ(Idle(2), 0);

    Display* d = server.Connection();
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(d, DefaultRootWindow(d), &root, &up, &children, &count));
    Window editor = 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name)
        {
            if (std::string(name) == "DYX")
                editor = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    ASSERT_NE(editor, 0u);
    EXPECT_EQ(editor, EditorWindow());
    EXPECT_EQ(Size(editor), std::make_pair(955, 258));

    // The window manager's close button.
    test::SendWindowManagerClose(d, editor);
    EXPECT_EQ(Idle(20), 1);
    // Shown again, it opens again; hidden, it goes.
    ASSERT_EQ(show->show(ui), 0);
    EXPECT_EQ(Idle(2), 0);
    EXPECT_EQ(show->hide(ui), 0);
    EXPECT_EQ(Idle(2), 0);
}

// Hosts may take their window down before they clean the user interface up; the editor's window
// then went with it: idle() says the editor is gone (and keeps saying so), and neither the idle
// calls nor cleaning up end the host.
TEST_F(LV2UIModule, CleaningUpAfterTheHostDestroyedItsWindowEndsQuietly)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Idle(2), 0);
    XDestroyWindow(server.Connection(), parent);
    XSync(server.Connection(), False);
    parent = 0;
    EXPECT_NE(Idle(50), 0);
    EXPECT_NE(idle->idle(ui), 0);
    // A port event or a block from the plug-in after the end touches no window.
    PortEvent("input", 12.f);
    SendBlock({955, 258, 2.f});
    EXPECT_NE(idle->idle(ui), 0);
    Close();
    EXPECT_EQ(ui, nullptr);
}

// An X server that dies under an open editor (a crash, a closed remote session) ends the editor,
// not the host: Xlib's own handler would exit the whole process from inside idle().
TEST_F(LV2UIModule, AnXServerThatGoesAwayEndsTheEditorNotTheHost)
{
    for (const bool embedded : {true, false})
    {
        SCOPED_TRACE(embedded ? "embedded" : "shown on its own");
        XvfbServer own;
        if (!own.Running())
            GTEST_SKIP() << own.Error();
        Window ownParent = XCreateSimpleWindow(own.Connection(), DefaultRootWindow(own.Connection()), 0, 0,
                                               1200, 600, 0, 0, 0);
        XMapWindow(own.Connection(), ownParent);
        XSync(own.Connection(), False);
        std::swap(parent, ownParent);
        Open(embedded);
        std::swap(parent, ownParent);
        ASSERT_FALSE(HasFatalFailure());
        if (!embedded)
        {
            const auto* show =
                static_cast<const LV2UI_Show_Interface*>(descriptor->extension_data(LV2_UI__showInterface));
            ASSERT_NE(show, nullptr);
            ASSERT_EQ(show->show(ui), 0);
        }
        EXPECT_EQ(Idle(2), 0);
        own.Kill();
        EXPECT_NE(Idle(50), 0);
        EXPECT_NE(idle->idle(ui), 0);
        PortEvent("input", 12.f);
        EXPECT_NE(idle->idle(ui), 0);
        Close();
        dlclose(module);
        module = nullptr;
    }
}

} // namespace dyx::test
