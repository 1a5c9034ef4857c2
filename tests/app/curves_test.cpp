// `dyx curves`: the pictures it writes, and the measurements they are drawn from, held to what the
// plug-in's own readings and its audio say.

#ifdef DYX_TEST_HAVE_APP

#include "app/console/Console.h"
#include "app/curves/ChainProbe.h"
#include "app/curves/CurveMeasurements.h"
#include "app/render/PluginHost.h"
#include "app/render/RenderJob.h"
#include "plugin/DYXPresets.h"
#include "tests/support/ToolFolderTest.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

// Checks the curve drawing at two levels. The ToolCurves tests run the command, read its PNGs back
// through Load and compare sizes or raw pixels. The CurveMeasurements tests skip the pictures:
// SettingsOf turns "Name=value" texts into a plug-in chunk, and the Measure functions turn that
// chunk into numbers that can be held to tolerances. Pixel comparisons show only that something
// moved or stayed; the direction and the amount are held by the numeric tests.
const std::vector<std::string> kPictures{"transfer.png", "sidechain.png", "burst.png"};

// Where the panels start: above lie the title, the settings' line and the legend, which name the
// settings and so differ whenever they do.
constexpr int kPanelsTop = 96;

// A failed load leaves loaded false and panels empty, so two failed loads compare equal; a test
// for equality has to check loaded first.
struct Picture
{
    bool loaded = false;
    int width = 0;
    int height = 0;
    // Rows follow each other without gaps, width values per row. A picture no taller than
    // kPanelsTop leaves this empty.
    std::vector<std::uint32_t> panels; // the pixels from kPanelsTop down
};

// Reads a PNG through cairo and copies its pixels out, so the result outlives the surface.
Picture Load(const std::string& path)
{
    Picture picture;
    // Cairo reports a failed read through the surface's status rather than a null pointer, so the
    // surface is destroyed on every path, the early return included.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return picture;
    picture.loaded = true;
    picture.width = cairo_image_surface_get_width(surface.get());
    picture.height = cairo_image_surface_get_height(surface.get());
    // The stride counts bytes, not pixels, which is why the row offset is added to the byte
    // pointer before the cast to 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    for (int y = kPanelsTop; y < picture.height; ++y)
    {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        // Takes exactly width pixels from each row, so bytes beyond the last pixel can never enter
        // a comparison.
        picture.panels.insert(picture.panels.end(), row, row + picture.width);
    }
    return picture;
}

// Gives each setting its own --set: folder "a" with "Input=24" and "Ratio=2:1" becomes curves a
// --set Input=24 --set Ratio=2:1.
std::vector<std::string> CurvesArgs(const std::string& folder, const std::vector<std::string>& settings)
{
    std::vector<std::string> args{"curves", folder};
    for (const std::string& set : settings)
    {
        args.push_back("--set");
        args.push_back(set);
    }
    return args;
}

// Applies the settings to a real plug-in host through ConfigurePlugin and returns the host's chunk
// as the settings to measure. An empty list leaves the request without any sets, which the tests
// use for the defaults.
CurveSettings SettingsOf(const std::vector<std::string>& sets)
{
    RenderRequest request;
    request.sets = sets;
    std::ostringstream ignored;
    // Both console streams end in the same discarded buffer, so whatever configuring prints stays
    // out of the test's output.
    Console console(ignored, ignored, true, false);
    // The host runs at the probe's own rate, so the chunk is taken under the same sample rate that
    // ChainProbe names.
    PluginHost host(2, ChainProbe::kSampleRate);
    ConfigurePlugin(host, request, console);
    return {host.GetChunk(), ""};
}

class ToolCurves : public ToolFolderTest
{
protected:
    // The name serves as the output folder and as the label in failures. The ASSERT leaves only
    // this helper, not the calling test, which goes on to load the pictures and stops there if
    // they are missing.
    void Draw(const std::string& name, const std::vector<std::string>& args)
    {
        std::vector<std::string> full{"curves", name};
        full.insert(full.end(), args.begin(), args.end());
        const ToolRun run = Run(full);
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    }
};

// Covers settings that take different paths through the plug-in, then every factory preset, and
// asks only that each picture is a readable PNG of a useful size.
TEST_F(ToolCurves, WritesItsPicturesForTheDefaultsEveryPresetAndOtherSettings)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"defaults", {}},
        {"hard", {"--set", "Input=40", "--set", "Ratio=12:1", "--set", "Attack=2", "--set", "Release=572"}},
        {"oversampled", {"--set", "Oversampling=On", "--set", "Interstage=On", "--set", "Input=30"}},
        {"keyed", {"--set", "Sidechain=On", "--set", "Input=20", "--set", "Highpass Filter=500"}},
        {"off", {"--set", "Power=Off", "--set", "Input=24"}},
    };
    // The slug becomes the folder's name while --preset gets the preset's full name, so slugs have
    // to differ for each preset to keep its own folder.
    for (const FactoryPreset& preset : FactoryPresets())
        cases.push_back({PresetSlug(preset), {"--preset", preset.name}});

    for (const auto& [name, args] : cases)
    {
        Draw(name, args);
        for (const std::string& file : kPictures)
        {
            const Picture picture = Load(folder / (name + "/" + file));
            ASSERT_TRUE(picture.loaded) << name << "/" << file << " is not a PNG";
            EXPECT_GE(picture.width, 800) << name << "/" << file;
            EXPECT_GE(picture.height, 500) << name << "/" << file;
        }
    }
    // The folder must hold these three files and nothing else. The expected order is alphabetical,
    // unlike that of kPictures.
    EXPECT_EQ(folder.Names("defaults"),
              (std::vector<std::string>{"burst.png", "sidechain.png", "transfer.png"}));
}

// A curve moves with the settings it shows, and only with them: the same settings draw the same
// panels, a setting the picture shows changes them, and one it does not show leaves them alone.
TEST_F(ToolCurves, APictureChangesWithTheSettingsItShowsAndOnlyWithThem)
{
    // One comparison of two runs. A picture named in neither list is not judged: the ratio case,
    // for instance, says nothing about sidechain.png.
    struct Case
    {
        std::string what;
        std::vector<std::string> first;
        std::vector<std::string> second;
        std::vector<std::string> changed;   // pictures whose panels must differ
        std::vector<std::string> unchanged; // pictures whose panels must be the same
    };
    // Input is raised because at Input 0 nothing is compressed, and then a change of ratio or
    // release would have no gain reduction to show.
    const std::vector<std::string> base{"Input=24"};
    // Puts the base settings in front of the case's own, so with({"Ratio=2:1"}) yields Input=24,
    // Ratio=2:1. The list is taken by value because it is modified.
    const auto with = [&](std::vector<std::string> more)
    {
        more.insert(more.begin(), base.begin(), base.end());
        return more;
    };
    const std::vector<Case> cases{
        {"same settings", base, base, {}, kPictures},
        {"ratio", with({"Ratio=2:1"}), with({"Ratio=8:1"}), {"transfer.png", "burst.png"}, {}},
        {"mid gain", with({"Mid Gain=0"}), with({"Mid Gain=6"}), {"sidechain.png"}, {}},
        {"high-pass", with({"Highpass Filter=20"}), with({"Highpass Filter=400"}), {"sidechain.png"}, {}},
        {"high frequency", with({"High Frequency=0"}), with({"High Frequency=-10"}), {"sidechain.png"}, {}},
        {"interstage",
         with({"Interstage=Off"}),
         with({"Interstage=On"}),
         {"sidechain.png", "transfer.png"},
         {}},
        {"release", with({"Release=27"}), with({"Release=572"}), {"burst.png"}, {}},
        {"output", with({"Output=0"}), with({"Output=12"}), {"transfer.png"}, {"sidechain.png", "burst.png"}},
        {"mix", with({"Mix=100"}), with({"Mix=40"}), {"transfer.png"}, {"sidechain.png", "burst.png"}},
    };
    // Each case reuses folders a and b. The status checks therefore come before any loading, so
    // that a failed run cannot be judged by the pictures of the case before it.
    for (const Case& c : cases)
    {
        const ToolRun first = Run(CurvesArgs("a", c.first));
        const ToolRun second = Run(CurvesArgs("b", c.second));
        ASSERT_EQ(first.status, 0) << c.what << ": " << first.err;
        ASSERT_EQ(second.status, 0) << c.what << ": " << second.err;
        for (const std::string& file : c.changed)
            EXPECT_NE(Load(folder / ("a/" + file)).panels, Load(folder / ("b/" + file)).panels)
                << c.what << ": " << file << " should show the change";
        for (const std::string& file : c.unchanged)
        {
            // Without this check two unreadable files would both give empty panels and pass as
            // unchanged.
            const Picture a = Load(folder / ("a/" + file));
            ASSERT_TRUE(a.loaded) << c.what << ": " << file;
            EXPECT_EQ(a.panels, Load(folder / ("b/" + file)).panels)
                << c.what << ": " << file << " should not depend on it";
        }
    }
}

// Separates two kinds of refusal by exit status: 2 for a preset or parameter that does not exist,
// 1 for an output path that cannot serve as a folder.
TEST_F(ToolCurves, RefusesAnUnknownPresetOrParameterAndAFileInPlaceOfTheFolder)
{
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool runs.
    std::ofstream(folder / "file") << "not a folder";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"curves", "out", "--preset", "no such preset"},
          std::vector<std::string>{"curves", "out", "--set", "Loudness=3"}})
    {
        const ToolRun run = Run(args);
        // In both argument lists index 3 is the value being refused, which makes it the label.
        EXPECT_EQ(run.status, 2) << args[3];
        // The listing must still be the one file made above, so the refusal has to come before the
        // folder "out" is created.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"file"}) << args[3] << ": nothing may be written";
    }
    const ToolRun run = Run({"curves", "file"});
    EXPECT_EQ(run.status, 1);
    // The message has to name the path that was in the way.
    EXPECT_NE(run.err.find("file"), std::string::npos) << run.err;
}

// The static curve's two readings are independent: the output's level is measured on the audio,
// the gain reduction is the plug-in's own reading. With Output 0 and all wet they must agree.
TEST(CurveMeasurements, StaticCurvesAgreeWithTheAudioAndOrderByRatio)
{
    if (ToolPath().empty())
        GTEST_SKIP() << "this tree was built without the dyx tool";
    // The default settings leave Input at 0, and each ratio's reduction must then be exactly zero,
    // not merely small.
    const StaticCurves idle = MeasureStaticCurves(SettingsOf({}));
    for (const StaticCurves::Curve& curve : idle.byRatio)
        for (double reduction : curve.reductionDb)
            ASSERT_EQ(reduction, 0.) << curve.ratioText << ": at Input 0 DYX never compresses";

    const StaticCurves curves = MeasureStaticCurves(SettingsOf({"Input=24", "Ratio=4:1"}));
    // An ASSERT, because the next line indexes byRatio and must not run on a list of the wrong
    // size.
    ASSERT_EQ(curves.byRatio.size(), 4u);
    EXPECT_EQ(curves.byRatio[curves.settingsRatio].ratioText, "4:1");
    // The threshold mirrors the input gain: Input=24 puts it at -24 dBFS. The limits of -30 and
    // -18 below lie 6 dB to either side of it.
    EXPECT_EQ(curves.thresholdDb, -24.);
    for (std::size_t i = 0; i < curves.inputDb.size(); ++i)
    {
        const double level = curves.inputDb[i];
        for (const StaticCurves::Curve& curve : curves.byRatio)
        {
            // Reductions are zero or negative, so they are added. A tone at -10 dBFS with a
            // reduction of -6 dB must come out between -16.25 and -15.75 dBFS.
            EXPECT_NEAR(curve.outputDb[i], level + curve.reductionDb[i], 0.25)
                << curve.ratioText << " at " << level << " dBFS";
            // Well under the threshold the reduction must be exactly zero. From -30 to -18 dBFS
            // only the agreement with the audio is checked, which leaves room for a gradual onset.
            if (level < -30.)
            {
                EXPECT_EQ(curve.reductionDb[i], 0.) << curve.ratioText << " at " << level << " dBFS";
            }
        }
        if (level <= -18.)
            continue;
        // Relies on byRatio running from the lowest ratio to the highest. Each curve must lie more
        // than 0.1 dB below its neighbour: after -6.0 dB the next has to be under -6.1 dB.
        for (std::size_t r = 1; r < curves.byRatio.size(); ++r)
        {
            EXPECT_LT(curves.byRatio[r].reductionDb[i], curves.byRatio[r - 1].reductionDb[i] - 0.1)
                << curves.byRatio[r].ratioText << " takes off more than " << curves.byRatio[r - 1].ratioText
                << " at " << level << " dBFS";
        }
    }
}

// Filter magnitudes at chosen frequencies, as the detector hears them.
TEST(CurveMeasurements, SidechainResponseShowsTheFiltersAtTheirFrequencies)
{
    if (ToolPath().empty())
        GTEST_SKIP() << "this tree was built without the dyx tool";
    // Between the measured frequencies, read along a straight line on the picture's log scale.
    const auto at = [](const SidechainResponse& response, double hz)
    {
        const std::vector<double>& f = response.frequencies;
        // Writing the bound as i + 1 < size keeps f[i + 1] in range and makes an empty list run no
        // steps, where size - 1 would wrap around.
        for (std::size_t i = 0; i + 1 < f.size(); ++i)
            if (f[i] <= hz && hz <= f[i + 1])
            {
                // The fraction of the way in log frequency: 200 Hz between points at 100 and 400
                // Hz gives 0.5, so readings of -3 and 0 dB yield -1.5 dB.
                const double t = std::log(hz / f[i]) / std::log(f[i + 1] / f[i]);
                return response.settingsDb[i] + t * (response.settingsDb[i + 1] - response.settingsDb[i]);
            }
        // ADD_FAILURE records the failure but does not return, so a value is still needed after
        // it.
        ADD_FAILURE() << hz << " Hz is outside the measured range";
        return 0.;
    };
    const SidechainResponse flat = MeasureSidechainResponse(SettingsOf({}));
    // The high-pass at its lowest: 100 Hz, Q 0.707, 3 dB down at its cutoff.
    EXPECT_NEAR(at(flat, 100.), -3., 1.);
    for (double hz : {300., 1000., 5000., 15000.})
        EXPECT_NEAR(at(flat, hz), 0., 0.3) << hz << " Hz";

    // The boost must reach its full 6 dB at the centre and leave 160 Hz alone. That point is
    // compared with the flat response, not with 0 dB, because the high-pass may already act there.
    const SidechainResponse mid = MeasureSidechainResponse(SettingsOf({"Mid Freq=2000", "Mid Gain=6"}));
    EXPECT_NEAR(at(mid, 2000.), 6., 0.5);
    EXPECT_NEAR(at(mid, 160.), at(flat, 160.), 0.5);

    // The control's sign is reversed in the response: -10 makes the detector hear 10 kHz about 10
    // dB louder.
    const SidechainResponse bright = MeasureSidechainResponse(SettingsOf({"High Frequency=-10"}));
    EXPECT_NEAR(at(bright, 10000.), 10., 1.);

    const SidechainResponse steep = MeasureSidechainResponse(SettingsOf({"Highpass Filter=420"}));
    EXPECT_NEAR(at(steep, 500.), -3., 1.); // 420 + 80 Hz: the cutoff
    EXPECT_LT(at(steep, 160.), at(flat, 160.) - 12.);
}

// The Interstage curve is drawn only where it applies, and it saturates: loud tones are heard
// quieter than they are, quiet ones as they are.
TEST(CurveMeasurements, InterstageCurveAppearsWithInterstageAndBendsLoudLevelsDown)
{
    if (ToolPath().empty())
        GTEST_SKIP() << "this tree was built without the dyx tool";
    EXPECT_TRUE(MeasureSidechainResponse(SettingsOf({})).interstageInputDb.empty());
    const SidechainResponse shaped = MeasureSidechainResponse(SettingsOf({"Interstage=On"}));
    // The loop below would pass on empty lists and back() needs an element, so an empty curve has
    // to stop the test here.
    ASSERT_FALSE(shaped.interstageInputDb.empty());
    ASSERT_EQ(shaped.interstageInputDb.size(), shaped.interstageHeardDb.size());
    for (std::size_t i = 0; i < shaped.interstageInputDb.size(); ++i)
    {
        const double level = shaped.interstageInputDb[i];
        const double heard = shaped.interstageHeardDb[i];
        // Checked before the comparisons, since a NaN fails each of them without saying that the
        // level had no reading.
        ASSERT_FALSE(std::isnan(heard)) << level << " dBFS is not heard at all";
        EXPECT_LT(heard, level + 0.5) << level << " dBFS";
        if (level < -40.)
        {
            EXPECT_NEAR(heard, level, 1.5) << level << " dBFS";
        }
    }
    // The last point must be heard more than 6 dB under its true level: a tone at 0 dBFS has to
    // read below -6 dBFS.
    EXPECT_LT(shaped.interstageHeardDb.back(), shaped.interstageInputDb.back() - 6.);
}

// Follows the gain reduction sample by sample through a single tone: none before it, a firm
// reduction during it, and a return to zero whose duration follows the Release setting.
TEST(CurveMeasurements, BurstStartsAtTheToneAndLetsGoSlowerWithALongerRelease)
{
    if (ToolPath().empty())
        GTEST_SKIP() << "this tree was built without the dyx tool";
    // Returns the seconds from the tone's end to the first sample within 0.1 dB of no reduction.
    // At 48000 Hz, stopping 4800 samples after the end gives 0.1 s. If the trace never recovers,
    // the result is the time left in it.
    const auto letGo = [](const BurstTrace& trace)
    {
        const auto end =
            static_cast<std::size_t>((BurstTrace::kOnset + BurstTrace::kLength) * trace.sampleRate);
        std::size_t i = end;
        while (i < trace.reductionDb.size() && trace.reductionDb[i] < -0.1)
            ++i;
        return (static_cast<double>(i) - static_cast<double>(end)) / trace.sampleRate;
    };
    const BurstTrace fast = MeasureBurst(SettingsOf({"Input=24", "Release=27"}));
    const BurstTrace slow = MeasureBurst(SettingsOf({"Input=24", "Release=572"}));
    const auto onset = static_cast<std::size_t>(BurstTrace::kOnset * fast.sampleRate);
    for (std::size_t i = 0; i < onset; ++i)
        ASSERT_EQ(fast.reductionDb[i], 0.) << "before the tone, sample " << i;
    // Looks 0.1 s into the tone, so that the attack has had time to act before the reduction is
    // judged.
    const std::size_t settled = onset + static_cast<std::size_t>(0.1 * fast.sampleRate);
    EXPECT_LT(fast.reductionDb[settled], -6.);
    EXPECT_EQ(fast.releaseMs, 27.);
    EXPECT_EQ(slow.releaseMs, 572.);
    // The settings differ by a factor of about 21 (572 / 27). Asking for only 5 tests the
    // direction and rough size without tying the test to the exact shape of the release.
    EXPECT_GT(letGo(slow), 5. * letGo(fast));
    // The fast trace must run long enough to end at exactly zero, not just within letGo's 0.1 dB.
    EXPECT_EQ(fast.reductionDb.back(), 0.);
}

} // namespace

} // namespace dyx::test

#endif
