#pragma once

#include "bindings/aax/AAXEffectGUI.h"
#include "framework/RelaxedAtomic.h"
#include "framework/aax/AAXChunk.h"
#include "framework/aax/AAXController.h"
#include "framework/aax/AAXEffectDescription.h"
#include "framework/aax/AAXHostParameter.h"
#include "framework/aax/IPlugAAX.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dyx
{

// Does what an AAX host does with the module: reads its description, instantiates a component,
// initialises it, changes parameters by ID, renders blocks (with or without a side-chain source,
// bypassed or not), keeps and restores state chunks and follows the reported latency. Used by the
// tests and by the dyx tool.
class HostSimulator : private AAXController, private AAXAutomationDelegate
{
public:
    // What the host saw of an editor gesture.
    struct Gesture
    {
        enum class Kind
        {
            kTouch,
            kSetValue,
            kRelease,
        };
        Kind kind;
        std::string id;
        double value; // the requested normalised value (kSetValue only)
        bool operator==(const Gesture&) const = default;
    };

    // Reads the module's effect description (as a host does when it loads the module).
    HostSimulator();
    // Loads another module's description instead.
    explicit HostSimulator(AAXEffectDescription description);
    ~HostSimulator() override;
    HostSimulator(const HostSimulator&) = delete;
    HostSimulator& operator=(const HostSimulator&) = delete;

    const AAXEffectDescription& Description() const { return mDescription; }

    // Picks the mono (1) or stereo (2) component from the description, instantiates the effect
    // through its factory, initialises it (host name, parameter registration, the largest block
    // when maxBlockSize > 0) and sets the sample rate. Returns an AAX result code: 0 on success;
    // kAAXErrorInvalidArgument for a channel count no component has (0, or more than 2), a sample
    // rate that is not a positive number or that the effect refuses; kAAXErrorNotInitialised when
    // the factory makes no effect. A new instance replaces the old; a failed one leaves none.
    int Instantiate(int channels, double sampleRate, const char* hostName = nullptr, int maxBlockSize = 0);
    int Channels() const { return mChannels; }

    // Host-side parameters, in registration order (the master bypass first); empty before
    // Instantiate.
    const std::vector<AAXHostParameter>& Parameters() const;
    // AAX result codes: kAAXErrorInvalidParameterID for an unknown ID, kAAXErrorInvalidParameterValue
    // for a NaN, kAAXErrorNotInitialised before Instantiate.
    int SetParameterNormalised(const std::string& id, double normalised);
    int GetParameterNormalised(const std::string& id, double& normalised) const;
    // The counter the host polls to learn that the effect's state changed.
    std::uint32_t ChangeCount() const;

    // One block: `inputs`/`outputs` hold Channels() channel pointers of `frames` 32-bit samples;
    // `sidechain` is one channel of `frames` samples or nullptr (no side-chain source connected).
    // Null arrays or channels are passed on as the host's absent buffers; nothing happens before
    // Instantiate.
    void Render(const float* const* inputs, float* const* outputs, int frames,
                const float* sidechain = nullptr);
    void SetMasterBypass(bool on);

    // Chunk calls through the binding (chunk ID 'DYX1' unless given: the ID the effect names for
    // its chunk index 0, as a host asks for it).
    int GetChunk(std::vector<std::uint8_t>& bytes);
    int SetChunk(const std::vector<std::uint8_t>& bytes);
    int CompareChunk(const std::vector<std::uint8_t>& bytes, bool& equal);
    int GetChunk(std::vector<std::uint8_t>& bytes, std::int32_t chunkID);
    int SetChunk(const std::vector<std::uint8_t>& bytes, std::int32_t chunkID);
    int CompareChunk(const std::vector<std::uint8_t>& bytes, bool& equal, std::int32_t chunkID);
    int NumberOfChunks(std::int32_t& count) const;
    int ChunkIDFromIndex(int index, std::int32_t& chunkID) const;
    int ChunkSize(std::int32_t chunkID, std::uint32_t& size) const;
    // The host's own chunk records passed as they are, size field and data pointer included (null
    // records too), as a careless or damaged host would.
    int GetChunkRecord(std::int32_t chunkID, AAXChunk* record);
    int SetChunkRecord(std::int32_t chunkID, const AAXChunk* record);
    int CompareChunkRecord(const AAXChunk* record, bool& equal);

    // The latency the effect last reported to the host.
    int Latency() const { return mLatency.Get(); }

    // The effect's view: its size and the host's highlight of a parameter.
    AAXViewSize ViewSize() const;
    int HighlightParameter(const std::string& id, bool highlighted, int color);
    // The host opens its window for the view, `parent` being its native window (an X11 window ID, or
    // 0 for a view drawn off screen): the editor opens inside it. AAX result codes;
    // kAAXErrorNotInitialised before Instantiate or without an editor. CloseView closes the window
    // and the editor with it.
    int OpenView(std::uintptr_t parent = 0);
    void CloseView();
    // The open editor, or nullptr.
    AAXEditorView* View() const;
    // One turn of the host's user-interface loop for the view: its waiting window events, then a
    // display tick. Nothing without an open view.
    void IdleView();
    // The sizes in pixels the view asked the host for, oldest first; `follow`, when set, is called
    // with each (the host resizing its own window).
    const std::vector<AAXViewSize>& ResizeRequests() const { return mResizeRequests; }
    void SetResizeFollower(std::function<void(const AAXViewSize&)> follow)
    {
        mResizeFollower = std::move(follow);
    }

    // Editor gestures the host has received, oldest first.
    const std::vector<Gesture>& Gestures() const { return mGestures; }

    // The instance, for what the tool reads besides audio (the meter reading and gain reduction).
    // The binding never includes plugin/: the effect factory calls
    // `std::unique_ptr<IPlugAAX> MakePlug(const InstanceInfo&)`, declared in framework/aax/ and
    // defined in plugin/ (plugin/DYXFactory.cpp), as plug-in frameworks do. Only after a successful
    // Instantiate; before, std::logic_error.
    const IPlugAAX& Plugin() const;
    IPlugAAX& Plugin();

private:
    // AAXController
    double GetSampleRate() const override { return mSampleRate; }
    AAXStemFormat GetInputStemFormat() const override { return mInputStemFormat; }
    AAXStemFormat GetOutputStemFormat() const override { return mOutputStemFormat; }
    int GetMaxBlockSize() const override { return mMaxBlockSize; }
    void SetSignalLatency(int samples) override { mLatency.Set(samples); }

    // AAXAutomationDelegate: a value request comes straight back as the host's parameter change.
    AAXResult TouchParameter(const char* id) override;
    AAXResult PostSetValueRequest(const char* id, double normalised) override;
    AAXResult ReleaseParameter(const char* id) override;

    void Release();

    // The host's window lent to the view.
    class ViewWindow final : public AAXViewContainer
    {
    public:
        explicit ViewWindow(HostSimulator& host) : mHost(host) {}
        std::uintptr_t GetNativeParent() const override { return parent; }
        AAXResult SetViewSize(const AAXViewSize& size) override;
        std::uintptr_t parent = 0;

    private:
        HostSimulator& mHost;
    };

    AAXEffectDescription mDescription;
    std::string mHostName;
    double mSampleRate = 0.;
    int mMaxBlockSize = 0;
    AAXStemFormat mInputStemFormat = kAAXStemFormatNone;
    AAXStemFormat mOutputStemFormat = kAAXStemFormatNone;
    int mChannels = 0;
    RelaxedAtomic<int> mLatency{0};
    std::vector<Gesture> mGestures;
    std::vector<AAXViewSize> mResizeRequests;
    std::function<void(const AAXViewSize&)> mResizeFollower;
    ViewWindow mViewWindow{*this}; // before mGUI: the open view uses it until the end
    std::unique_ptr<IPlugAAX> mPlugin;
    std::unique_ptr<AAXEffectGUI> mGUI; // after mPlugin: it shows the plug-in, so it goes first
};

} // namespace dyx
