#pragma once

#include <cstdint>

namespace dyx
{

// What the host hands an effect for one block. The input array holds the main channels and, when a
// side-chain source is connected, the side-chain channel at *sidechainIndex (0: none). Every pointer
// may be null and is then treated as absent: no frames, no side-chain, a silent or discarded channel.
struct AAXRenderContext
{
    const float* const* inputs = nullptr;
    int numInputs = 0;
    float* const* outputs = nullptr;
    int numOutputs = 0;
    const std::int32_t* bufferSize = nullptr;
    const std::int32_t* sidechainIndex = nullptr;
};

} // namespace dyx
