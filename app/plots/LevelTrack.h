#pragma once

#include <cstdint>
#include <vector>

namespace dyx
{

// Input and output levels and the gain reduction over time, gathered while rendering in windows of
// 10 ms, so that even an hour of audio needs only a few megabytes for its plot.
class LevelTrack
{
public:
    LevelTrack(int sampleRate, int channels);

    // Frames in file order; the output counts from its own first written frame.
    void AddInput(const float* const* channels, int frames);
    void AddOutput(const float* const* channels, int frames);
    // The gain reduction the plug-in reported for the block that ended just before `endFrame`.
    void AddGainReduction(std::int64_t endFrame, double gainReductionDb);

    int SampleRate() const { return mSampleRate; }
    int WindowFrames() const { return mWindowFrames; }
    int WindowCount() const { return static_cast<int>(mWindows.size()); }
    double Seconds() const { return static_cast<double>(mInputFrames) / mSampleRate; }

    // Per window: mean-square level over all channels (0 where nothing was added), and the
    // strongest gain reduction reported in it, held from the window before when no block ended there.
    std::vector<double> InputMeanSquare() const { return MeanSquare(&Window::inputSum, &Window::inputCount); }
    std::vector<double> OutputMeanSquare() const
    {
        return MeanSquare(&Window::outputSum, &Window::outputCount);
    }
    std::vector<double> GainReductionDb() const;

private:
    struct Window
    {
        double inputSum = 0.;
        std::int64_t inputCount = 0;
        double outputSum = 0.;
        std::int64_t outputCount = 0;
        double gainReductionDb = 0.;
        bool hasGainReduction = false;
    };

    Window& WindowAt(std::int64_t frame);
    void Add(const float* const* channels, int frames, std::int64_t& cursor, double Window::*sum,
             std::int64_t Window::*count);
    std::vector<double> MeanSquare(double Window::*sum, std::int64_t Window::*count) const;

    int mSampleRate;
    int mChannels;
    int mWindowFrames;
    std::int64_t mInputFrames = 0;
    std::int64_t mOutputFrames = 0;
    std::vector<Window> mWindows;
};

} // namespace dyx
