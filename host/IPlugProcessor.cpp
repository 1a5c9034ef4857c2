/*
 * Starts the audio side with the latency the configuration record declares.
 */
#include "host/IPlugProcessor.h"

namespace dyx
{

IPlugProcessor::IPlugProcessor(const Config& config) : mLatency(config.latency)
{
}

} // namespace dyx
