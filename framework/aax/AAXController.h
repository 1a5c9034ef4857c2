#pragma once

#include "framework/aax/AAXResult.h"
#include "framework/aax/AAXStemFormat.h"

namespace dyx
{

// What the host tells an effect about the instance and what it takes back from it.
class AAXController
{
public:
    virtual ~AAXController() = default;

    virtual double GetSampleRate() const = 0;
    virtual AAXStemFormat GetInputStemFormat() const = 0;
    virtual AAXStemFormat GetOutputStemFormat() const = 0;
    // The most frames the host will pass in one render call, or 0 when it does not say. The effect
    // sizes its buffers for it before audio starts; longer calls still work.
    virtual int GetMaxBlockSize() const { return 0; }
    // The effect's signal latency in samples. Called on the audio thread: the host must neither
    // block nor allocate here.
    virtual void SetSignalLatency(int samples) = 0;
};

// The host's automation: an effect's editor gestures arrive here as touch, value and release of a
// parameter ID, and the host answers a value request with a parameter change of its own.
class AAXAutomationDelegate
{
public:
    virtual ~AAXAutomationDelegate() = default;

    virtual AAXResult TouchParameter(const char* id) = 0;
    virtual AAXResult PostSetValueRequest(const char* id, double normalised) = 0;
    virtual AAXResult ReleaseParameter(const char* id) = 0;
};

} // namespace dyx
