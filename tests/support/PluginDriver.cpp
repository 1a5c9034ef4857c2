/*
 * Owns one plug-in instance that is given its sample rate and reset before anything is rendered.
 * Parameter changes and processing state carry over from one Render call to the next, so the order
 * of calls matters.
 */
#include "tests/support/PluginDriver.h"

#include <algorithm>
#include <cmath>

namespace dyx::test
{

PluginDriver::PluginDriver(double sampleRate)
{
    plugin.SetSampleRate(sampleRate);
    plugin.ResetProcessing();
}

void PluginDriver::Set(int paramIdx, double value)
{
    plugin.ChangeParam(paramIdx, ParamValue::Real(value), ParamSource::kHost);
}

PluginDriver::Output PluginDriver::Render(const std::vector<double>& left, const std::vector<double>& right,
                                          int blockSize, const std::vector<double>& sidechainLeft,
                                          const std::vector<double>& sidechainRight)
{
    const std::size_t frames = left.size();
    Output out{std::vector<double>(frames), std::vector<double>(frames)};
    std::vector<double> silence(frames, 0.);
    const std::vector<double>& scL = sidechainLeft.empty() ? silence : sidechainLeft;
    const std::vector<double>& scR = sidechainRight.empty() ? silence : sidechainRight;

    // The left channel sets the length, so the other non-empty channels must be at least as long,
    // and blockSize must be positive. 1000 frames at 512 give blocks of 512 and 488.
    for (std::size_t start = 0; start < frames; start += blockSize)
    {
        const int n = static_cast<int>(std::min<std::size_t>(blockSize, frames - start));
        double* in[4] = {const_cast<double*>(left.data() + start), const_cast<double*>(right.data() + start),
                         const_cast<double*>(scL.data() + start), const_cast<double*>(scR.data() + start)};
        double* outs[2] = {out.left.data() + start, out.right.data() + start};
        plugin.RenderBlock(in, outs, n);
    }
    return out;
}

double RmsDb(const std::vector<double>& x, std::size_t from, std::size_t to)
{
    double sum = 0.;
    for (std::size_t i = from; i < to; ++i)
        sum += x[i] * x[i];
    // A mean square needs the factor 10, not 20: a full-scale sine over whole periods averages
    // 0.5, about -3 dB. Silence gives minus infinity.
    return 10. * std::log10(sum / static_cast<double>(to - from));
}

} // namespace dyx::test
