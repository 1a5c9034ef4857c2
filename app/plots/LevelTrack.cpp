/*
 * Accumulates sums and counts per window as audio arrives, and divides only when a result is asked
 * for. Input and output advance their own frame cursors but share one list of windows, which grows
 * to whichever reaches furthest. Member pointers let one Add and one MeanSquare serve both sides.
 */
#include "app/plots/LevelTrack.h"

#include <algorithm>

namespace dyx
{

LevelTrack::LevelTrack(int sampleRate, int channels)
    : mSampleRate(sampleRate), mChannels(std::max(channels, 1)), mWindowFrames(std::max(sampleRate / 100, 1))
{
}

LevelTrack::Window& LevelTrack::WindowAt(std::int64_t frame)
{
    // At 48000 Hz a window has 480 frames, so frame 960 falls in window 2. Growing may move the
    // windows, so a returned reference holds only until the next call.
    const std::size_t index = static_cast<std::size_t>(frame / mWindowFrames);
    if (index >= mWindows.size())
        mWindows.resize(index + 1);
    return mWindows[index];
}

void LevelTrack::Add(const float* const* channels, int frames, std::int64_t& cursor, double Window::*sum,
                     std::int64_t Window::*count)
{
    for (int i = 0; i < frames; ++i, ++cursor)
    {
        double square = 0.;
        for (int c = 0; c < mChannels; ++c)
        {
            const double x = channels[c][i];
            square += x * x;
        }
        Window& window = WindowAt(cursor);
        window.*sum += square / mChannels;
        ++(window.*count);
    }
}

void LevelTrack::AddInput(const float* const* channels, int frames)
{
    Add(channels, frames, mInputFrames, &Window::inputSum, &Window::inputCount);
}

void LevelTrack::AddOutput(const float* const* channels, int frames)
{
    Add(channels, frames, mOutputFrames, &Window::outputSum, &Window::outputCount);
}

void LevelTrack::AddGainReduction(std::int64_t endFrame, double gainReductionDb)
{
    if (endFrame <= 0)
        return;
    // The end is exclusive: a block ending at 480 belongs to window 0, not to window 1.
    Window& window = WindowAt(endFrame - 1);
    if (!window.hasGainReduction || gainReductionDb < window.gainReductionDb)
        window.gainReductionDb = gainReductionDb;
    window.hasGainReduction = true;
}

std::vector<double> LevelTrack::MeanSquare(double Window::*sum, std::int64_t Window::*count) const
{
    std::vector<double> levels;
    levels.reserve(mWindows.size());
    for (const Window& window : mWindows)
        levels.push_back(window.*count > 0 ? window.*sum / static_cast<double>(window.*count) : 0.);
    return levels;
}

std::vector<double> LevelTrack::GainReductionDb() const
{
    std::vector<double> reduction;
    reduction.reserve(mWindows.size());
    // Blocks longer than a window leave gaps, which repeat the last value; windows before the
    // first report stay at 0.
    double held = 0.;
    for (const Window& window : mWindows)
    {
        if (window.hasGainReduction)
            held = window.gainReductionDb;
        reduction.push_back(held);
    }
    return reduction;
}

} // namespace dyx
