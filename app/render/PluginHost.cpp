/*
 * Calls pass through to the host simulator, and a nonzero result code from creating the plug-in or
 * moving its state is turned into an exception, so callers need not check codes.
 */
#include "app/render/PluginHost.h"

#include "app/console/CommandError.h"

#include <string>

namespace dyx
{

PluginHost::PluginHost(int channels, double sampleRate)
{
    const int result = mHost.Instantiate(channels, sampleRate);
    if (result != 0)
        throw Failure("the host could not instantiate DYX for " + std::to_string(channels) +
                      " channels (result " + std::to_string(result) + ")");
    // Set only after Instantiate has succeeded; it refers to the instance inside mHost and does
    // not own it.
    mPlugin = &mHost.Plugin();
}

std::vector<std::uint8_t> PluginHost::GetChunk()
{
    std::vector<std::uint8_t> bytes;
    const int result = mHost.GetChunk(bytes);
    if (result != 0)
        throw Failure("the plug-in did not hand over its state (result " + std::to_string(result) + ")");
    return bytes;
}

void PluginHost::SetChunk(const std::vector<std::uint8_t>& bytes)
{
    const int result = mHost.SetChunk(bytes);
    if (result != 0)
        throw Failure("the plug-in refused the state (result " + std::to_string(result) + ")");
}

} // namespace dyx
