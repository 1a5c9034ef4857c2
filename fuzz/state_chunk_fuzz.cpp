// Feeds arbitrary bytes to the host's set-chunk operation of a fresh DYX and checks that every
// parameter is left finite, within its range and, when stepped, on its step; then that the state
// written afterwards restores and compares as itself.

#include "framework/aax/AAXChunk.h"
#include "framework/aax/AAXResult.h"
#include "plugin/DYX.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

constexpr std::int32_t kChunkID = dyx::FourCharCode("DYX1");

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckParameters(const dyx::DYX& plugin)
{
    for (int i = 0; i < plugin.NParams(); ++i)
    {
        const dyx::IParam& param = *plugin.GetParam(i);
        const double v = param.GetValue();
        Require(std::isfinite(v));
        Require(v >= param.GetMin() && v <= param.GetMax());
        if (param.IsStepped())
            Require(v == std::round(v / param.GetStep()) * param.GetStep());
    }
}

std::vector<std::uint8_t> WriteState(const dyx::DYX& plugin)
{
    std::uint32_t size = 0;
    Require(plugin.GetChunkSize(kChunkID, &size) == dyx::kAAXSuccess);
    std::vector<std::uint8_t> bytes(size);
    dyx::AAXChunk chunk{kChunkID, 0, bytes.data(), bytes.size()};
    Require(plugin.GetChunk(kChunkID, &chunk) == dyx::kAAXSuccess);
    Require(chunk.size == static_cast<std::int32_t>(size));
    return bytes;
}

void Restore(dyx::DYX& plugin, std::vector<std::uint8_t>& bytes)
{
    dyx::AAXChunk chunk{kChunkID, static_cast<std::int32_t>(bytes.size()), bytes.data(), bytes.size()};
    Require(plugin.SetChunk(kChunkID, &chunk) == dyx::kAAXSuccess);
}

// Creating a plug-in costs far more than a restore, so the instances live across inputs; each
// input starts from the same baseline (defaults, zero editor block), which a restore of a fresh
// plug-in's chunk sets completely.
struct Instances
{
    Instances() : baseline(WriteState(plugin)) {}

    void StartFromBaseline()
    {
        Restore(plugin, baseline);
        Restore(overclaimed, baseline);
        Restore(copy, baseline);
    }

    dyx::DYX plugin;
    dyx::DYX overclaimed;
    dyx::DYX copy;
    std::vector<std::uint8_t> baseline;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Instances instances;
    instances.StartFromBaseline();
    dyx::DYX& plugin = instances.plugin;
    dyx::DYX& overclaimed = instances.overclaimed;
    dyx::DYX& copy = instances.copy;

    // The data area holds exactly the input, on the heap, so that a read past it is caught.
    std::vector<std::uint8_t> area(data, data + size);
    const auto sizeField = static_cast<std::int32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);

    dyx::AAXChunk chunk{kChunkID, sizeField, area.data(), area.size()};
    Require(plugin.SetChunk(kChunkID, &chunk) == dyx::kAAXSuccess);
    CheckParameters(plugin);

    // A size field that claims more than the area holds must read the same bytes and no more.
    chunk.size = 0x7FFFFFFF;
    Require(overclaimed.SetChunk(kChunkID, &chunk) == dyx::kAAXSuccess);
    CheckParameters(overclaimed);
    for (int i = 0; i < plugin.NParams(); ++i)
        Require(overclaimed.GetParam(i)->GetValue() == plugin.GetParam(i)->GetValue());

    // Whatever was restored writes out, compares equal to itself and restores identically.
    std::vector<std::uint8_t> written = WriteState(plugin);
    dyx::AAXChunk writtenChunk{kChunkID, static_cast<std::int32_t>(written.size()), written.data(),
                               written.size()};
    bool equal = false;
    Require(plugin.CompareActiveChunk(&writtenChunk, &equal) == dyx::kAAXSuccess && equal);
    Require(plugin.CompareActiveChunk(&chunk, &equal) == dyx::kAAXSuccess);

    Restore(copy, written);
    Require(WriteState(copy) == written);
    return 0;
}
