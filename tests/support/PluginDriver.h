#pragma once

#include "plugin/DYX.h"
#include "tests/support/TestSignals.h"

#include <vector>

namespace dyx::test
{

// Drives a DYX instance directly through RenderBlock, the way the framework calls it: four
// input channels (main left/right, side-chain left/right) and two outputs of 64-bit samples.
class PluginDriver
{
public:
    explicit PluginDriver(double sampleRate = 44100.);

    void Set(int paramIdx, double value);

    // Renders `left`/`right` (and the side-chain channels, silent when empty) in blocks of
    // `blockSize` and returns the two output channels.
    struct Output
    {
        std::vector<double> left, right;
    };
    Output Render(const std::vector<double>& left, const std::vector<double>& right, int blockSize = 512,
                  const std::vector<double>& sidechainLeft = {},
                  const std::vector<double>& sidechainRight = {});

    DYX plugin;
};

// The level of x[from, to) in dB.
double RmsDb(const std::vector<double>& x, std::size_t from, std::size_t to);

} // namespace dyx::test
