// The float WAV files the tool writes, read by the programs engineers read them with: sox, ffmpeg
// and libsndfile each take them without a warning and get the very samples that went in.

#ifdef DYX_TEST_HAVE_APP
#include "app/audio/AudioWriter.h"

#include <sndfile.h>
#endif
#include "tests/support/Process.h"
#include "tests/support/ToolFolderTest.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

constexpr int kRate = 48000;

// Samples that no 16- or 24-bit file holds, so that a reader converting on the way shows, and
// signs that alternate, so that a sample read one place off shows too.
Wav Odd(int channels, std::size_t frames)
{
    Wav wav;
    wav.sampleRate = kRate;
    wav.channels.assign(static_cast<std::size_t>(channels), std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < wav.channels.size(); ++c)
        {
            const double level = 0.25 + 0.5 * std::abs(std::sin(0.0123 * static_cast<double>(i * (c + 1))));
            wav.channels[c][i] = static_cast<float>((i + c) % 2 ? level : -level);
        }
    return wav;
}

// The samples interleaved as 32-bit little-endian floats: what a reader asked for raw float gives.
std::string RawFloats(const Wav& wav)
{
    std::string raw;
    for (std::size_t i = 0; i < wav.Frames(); ++i)
        for (const auto& channel : wav.channels)
            raw.append(reinterpret_cast<const char*>(&channel[i]), sizeof(float));
    return raw;
}

struct HeaderCase
{
    const char* name;
    int channels;
    bool standardInput;
};

const HeaderCase kCases[] = {{"Mono", 1, false}, {"Stereo", 2, false}, {"StereoFromAPipe", 2, true}};

class FloatHeaders : public ToolFolderTest, public ::testing::WithParamInterface<HeaderCase>
{
protected:
    void ExpectEveryReaderTakes(const std::string& name, const Wav& expected)
    {
        const std::string path = folder / name;
        const std::string raw = RawFloats(expected);
        for (const char* program : {"sox", "ffmpeg", "ffprobe"})
            if (FindProgram(program).empty())
                GTEST_SKIP() << program << " is not installed (tools/setup.sh installs it)";

        const ProgramRun sox = RunProgram(FindProgram("sox"), {"-V2", path, "-t", "f32", "-"}, folder.Path());
        EXPECT_EQ(sox.status, 0);
        EXPECT_EQ(sox.err, "") << "sox";
        // sox carries samples as 32-bit integers on a scale of its own, which can move a float by
        // one step of its last bit: the samples agree that closely, each in its place.
        ASSERT_EQ(sox.out.size(), raw.size()) << "sox";
        for (std::size_t at = 0; at < raw.size(); at += sizeof(float))
        {
            float read = 0.f, written = 0.f;
            std::memcpy(&read, sox.out.data() + at, sizeof read);
            std::memcpy(&written, raw.data() + at, sizeof written);
            ASSERT_TRUE(read == written || read == std::nextafter(written, 2.f) ||
                        read == std::nextafter(written, -2.f))
                << "sox, sample " << at / sizeof(float) << ": " << read << " for " << written;
        }

        const ProgramRun probe = RunProgram(FindProgram("ffprobe"), {"-v", "warning", path}, folder.Path());
        EXPECT_EQ(probe.status, 0);
        EXPECT_EQ(probe.err, "") << "ffprobe";
        // A WAV file names no loudspeakers; ffmpeg is told not to guess them (and say so).
        const ProgramRun ffmpeg = RunProgram(
            FindProgram("ffmpeg"),
            {"-nostdin", "-v", "warning", "-guess_layout_max", "0", "-i", path, "-f", "f32le", "-"},
            folder.Path());
        EXPECT_EQ(ffmpeg.status, 0);
        EXPECT_EQ(ffmpeg.err, "") << "ffmpeg";
        EXPECT_TRUE(ffmpeg.out == raw) << "ffmpeg reads other samples";

#ifdef DYX_TEST_HAVE_APP
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        // The library's account of the header: its complaints start with "***" or say what a
        // size "should be".
        std::vector<char> log(1 << 14, '\0');
        sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
        const std::string account(log.data());
        EXPECT_EQ(account.find("***"), std::string::npos) << account;
        EXPECT_EQ(account.find("should be"), std::string::npos) << account;
        std::vector<float> samples(raw.size() / sizeof(float) + 16);
        const sf_count_t frames =
            sf_readf_float(file, samples.data(), static_cast<sf_count_t>(expected.Frames() + 1));
        sf_close(file);
        ASSERT_EQ(frames, static_cast<sf_count_t>(expected.Frames()));
        EXPECT_EQ(std::memcmp(samples.data(), raw.data(), raw.size()), 0) << "libsndfile reads other samples";
#endif
    }
};

TEST_P(FloatHeaders, SoxFfmpegAndLibsndfileReadThemWithoutAWarning)
{
    const HeaderCase& c = GetParam();
    const Wav input = Odd(c.channels, kRate / 2);
    Write("in.wav", input);
    // Bypassed, the plug-in hands its input on: the output's samples are known exactly.
    ToolRun run;
    if (c.standardInput)
        run = RunProgram("/bin/sh", {"-c", "cat in.wav | \"$DYX\" render - out.wav --set Bypass=0"},
                         folder.Path(), {"DYX=" + ToolPath()});
    else
        run = Run({"render", "in.wav", "out.wav", "--set", "Bypass=0"});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectEveryReaderTakes("out.wav", input);
}

INSTANTIATE_TEST_SUITE_P(AppFloatHeaders, FloatHeaders, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef DYX_TEST_HAVE_APP
class FloatHeadersRf64 : public FloatHeaders
{
};

// A file begun as RF64 (its length unknown or beyond 4 GiB) and turned back into WAV at its end,
// as the library does when the data fits after all: its format chunk too is the plain one.
TEST_F(FloatHeadersRf64, ATurnedBackFileIsTakenToo)
{
    const Wav input = Odd(2, 1000);
    AudioWriter writer(folder / "out.wav", "out.wav", 2, kRate, SampleFormat::kFloat, 1000, 7999);
    ASSERT_TRUE(writer.IsRf64());
    const float* channels[2] = {input.channels[0].data(), input.channels[1].data()};
    writer.Write(channels, 1000);
    writer.Close();
    ExpectEveryReaderTakes("out.wav", input);
}
#endif

} // namespace

} // namespace dyx::test
