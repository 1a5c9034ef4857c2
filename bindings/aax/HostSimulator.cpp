/*
 * Plays the host for one effect at a time: makes it from a description, renders audio through it,
 * sets parameters, moves its chunks in and out and opens its view. Instantiate must succeed first;
 * without an effect, parameter and chunk calls return kAAXErrorNotInitialised, Render does nothing
 * and Plugin() throws. Calls also come the other way: the effect gets this object as its host at
 * Initialize, and its gestures and view size requests are recorded in the order they arrive.
 */
#include "bindings/aax/HostSimulator.h"

#include "bindings/aax/AAXEntry.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace dyx
{

namespace
{

// The widest component this host instantiates.
constexpr int kMaxChannels = 2;

// The record borrows the vector's storage, so `bytes` must outlive it and must not be resized
// meanwhile. The 32-bit size is capped at INT32_MAX, while dataCapacity keeps the full length.
AAXChunk RecordFor(const std::vector<std::uint8_t>& bytes, std::int32_t chunkID)
{
    AAXChunk record;
    record.chunkID = chunkID;
    record.size = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
    // The binding only reads a record it restores from or compares with.
    record.data = const_cast<std::uint8_t*>(bytes.data());
    record.dataCapacity = bytes.size();
    return record;
}

} // namespace

HostSimulator::HostSimulator() : HostSimulator(GetEffectDescription()) {}

HostSimulator::HostSimulator(AAXEffectDescription description) : mDescription(std::move(description)) {}

HostSimulator::~HostSimulator()
{
    Release();
}

void HostSimulator::Release()
{
    // The GUI goes first: it holds a reference to the plug-in, and closing its editor still calls
    // into it.
    mGUI.reset();
    mPlugin.reset();
    mChannels = 0;
}

// Bad arguments are refused before anything is released, so the current effect survives them. A
// failure after Release leaves no effect at all, with mChannels at 0.
int HostSimulator::Instantiate(int channels, double sampleRate, const char* hostName, int maxBlockSize)
{
    // The channel limit also keeps Render's fixed arrays in bounds, as they are sized by
    // kMaxChannels.
    const AAXComponentDescription* component =
        channels >= 1 && channels <= kMaxChannels ? mDescription.ComponentForChannels(channels) : nullptr;
    // Written as a negated comparison so that NaN is refused too; isfinite then stops infinity.
    if (!component || !(sampleRate > 0.) || !std::isfinite(sampleRate))
        return kAAXErrorInvalidArgument;

    Release();
    mHostName = hostName ? hostName : "";
    mSampleRate = sampleRate;
    mMaxBlockSize = maxBlockSize;
    mInputStemFormat = component->inputStemFormat;
    mOutputStemFormat = component->outputStemFormat;
    mLatency.Set(0);
    mGestures.clear();

    if (!mDescription.effectFactory)
        return kAAXErrorNotInitialised;
    // A null host name reaches the effect as null, not as an empty string; otherwise the pointer
    // is to this object's own copy.
    std::unique_ptr<IPlugAAX> plugin =
        mDescription.effectFactory(InstanceInfo{hostName ? mHostName.c_str() : nullptr});
    if (!plugin)
        return kAAXErrorNotInitialised;
    // mPlugin is still null during Initialize, so a PostSetValueRequest made from inside it is
    // recorded as a gesture but returns kAAXErrorNotInitialised.
    const AAXResult result = plugin->Initialize(*this, *this);
    if (result != kAAXSuccess)
        return result;

    mPlugin = std::move(plugin);
    if (mDescription.guiFactory)
        mGUI = mDescription.guiFactory(*mPlugin);
    mChannels = channels;
    return kAAXSuccess;
}

const std::vector<AAXHostParameter>& HostSimulator::Parameters() const
{
    // Static, so that the returned reference stays valid when there is no effect.
    static const std::vector<AAXHostParameter> kNone;
    return mPlugin ? mPlugin->HostParameters().Parameters() : kNone;
}

int HostSimulator::SetParameterNormalised(const std::string& id, double normalised)
{
    if (!mPlugin)
        return kAAXErrorNotInitialised;
    return mPlugin->UpdateParameterNormalizedValue(id.c_str(), normalised);
}

int HostSimulator::GetParameterNormalised(const std::string& id, double& normalised) const
{
    if (!mPlugin)
        return kAAXErrorNotInitialised;
    return mPlugin->GetParameterNormalizedValue(id.c_str(), &normalised);
}

std::uint32_t HostSimulator::ChangeCount() const
{
    return mPlugin ? mPlugin->GetChangeCount() : 0;
}

void HostSimulator::Render(const float* const* inputs, float* const* outputs, int frames,
                           const float* sidechain)
{
    if (!mPlugin)
        return;
    // Fixed arrays: the render path allocates nothing.
    std::array<const float*, kMaxChannels + 1> hostInputs{};
    std::array<float*, kMaxChannels> hostOutputs{};
    for (int c = 0; c < mChannels; ++c)
    {
        // A null channel array becomes one null pointer per channel; it is never indexed.
        hostInputs[static_cast<std::size_t>(c)] = inputs ? inputs[c] : nullptr;
        hostOutputs[static_cast<std::size_t>(c)] = outputs ? outputs[c] : nullptr;
    }
    // A connected side-chain source arrives after the main channels.
    int numInputs = mChannels;
    // Index 0 stands for no side-chain, as input 0 is a main channel. A stereo effect with a
    // side-chain gets three inputs and index 2, a mono one two inputs and index 1.
    std::int32_t sidechainIndex = 0;
    if (sidechain)
    {
        hostInputs[static_cast<std::size_t>(mChannels)] = sidechain;
        sidechainIndex = mChannels;
        ++numInputs;
    }
    const std::int32_t bufferSize = frames;
    mPlugin->RenderAudio(
        {hostInputs.data(), numInputs, hostOutputs.data(), mChannels, &bufferSize, &sidechainIndex});
}

void HostSimulator::SetMasterBypass(bool on)
{
    if (mPlugin)
        mPlugin->UpdateParameterNormalizedValue(IPlugAAX::kMasterBypassID, on ? 1. : 0.);
}

// The overloads without an ID work on the first chunk the effect lists, index 0.
int HostSimulator::GetChunk(std::vector<std::uint8_t>& bytes)
{
    std::int32_t chunkID = 0;
    const int result = ChunkIDFromIndex(0, chunkID);
    return result != kAAXSuccess ? result : GetChunk(bytes, chunkID);
}

int HostSimulator::SetChunk(const std::vector<std::uint8_t>& bytes)
{
    std::int32_t chunkID = 0;
    const int result = ChunkIDFromIndex(0, chunkID);
    return result != kAAXSuccess ? result : SetChunk(bytes, chunkID);
}

int HostSimulator::CompareChunk(const std::vector<std::uint8_t>& bytes, bool& equal)
{
    std::int32_t chunkID = 0;
    const int result = ChunkIDFromIndex(0, chunkID);
    return result != kAAXSuccess ? result : CompareChunk(bytes, equal, chunkID);
}

// Asks for the size first, then lets the effect fill a zeroed buffer of that size. On success
// `bytes` is cut to what the record reports as readable; on failure it ends up empty.
int HostSimulator::GetChunk(std::vector<std::uint8_t>& bytes, std::int32_t chunkID)
{
    bytes.clear();
    std::uint32_t size = 0;
    const int sized = ChunkSize(chunkID, size);
    if (sized != kAAXSuccess)
        return sized;
    bytes.assign(size, 0);
    AAXChunk record{chunkID, 0, bytes.data(), bytes.size()};
    // No null check is needed: without an effect, ChunkSize has already returned an error.
    const int result = mPlugin->GetChunk(chunkID, &record);
    bytes.resize(result == kAAXSuccess ? record.ReadableBytes() : 0);
    return result;
}

int HostSimulator::SetChunk(const std::vector<std::uint8_t>& bytes, std::int32_t chunkID)
{
    const AAXChunk record = RecordFor(bytes, chunkID);
    return SetChunkRecord(chunkID, &record);
}

int HostSimulator::CompareChunk(const std::vector<std::uint8_t>& bytes, bool& equal, std::int32_t chunkID)
{
    const AAXChunk record = RecordFor(bytes, chunkID);
    return CompareChunkRecord(&record, equal);
}

int HostSimulator::NumberOfChunks(std::int32_t& count) const
{
    return mPlugin ? mPlugin->GetNumberOfChunks(&count) : kAAXErrorNotInitialised;
}

int HostSimulator::ChunkIDFromIndex(int index, std::int32_t& chunkID) const
{
    return mPlugin ? mPlugin->GetChunkIDFromIndex(index, &chunkID) : kAAXErrorNotInitialised;
}

int HostSimulator::ChunkSize(std::int32_t chunkID, std::uint32_t& size) const
{
    return mPlugin ? mPlugin->GetChunkSize(chunkID, &size) : kAAXErrorNotInitialised;
}

int HostSimulator::GetChunkRecord(std::int32_t chunkID, AAXChunk* record)
{
    return mPlugin ? mPlugin->GetChunk(chunkID, record) : kAAXErrorNotInitialised;
}

int HostSimulator::SetChunkRecord(std::int32_t chunkID, const AAXChunk* record)
{
    return mPlugin ? mPlugin->SetChunk(chunkID, record) : kAAXErrorNotInitialised;
}

int HostSimulator::CompareChunkRecord(const AAXChunk* record, bool& equal)
{
    return mPlugin ? mPlugin->CompareActiveChunk(record, &equal) : kAAXErrorNotInitialised;
}

AAXViewSize HostSimulator::ViewSize() const
{
    return mGUI ? mGUI->GetViewSize() : AAXViewSize{};
}

int HostSimulator::HighlightParameter(const std::string& id, bool highlighted, int color)
{
    return mGUI ? mGUI->SetControlHighlightInfo(id.c_str(), highlighted, color) : kAAXErrorNotInitialised;
}

int HostSimulator::OpenView(std::uintptr_t parent)
{
    if (!mGUI)
        return kAAXErrorNotInitialised;
    // The old editor closes while the window still has its old parent, and before the request list
    // is cleared, so nothing it does on closing shows up in the new view's list.
    mGUI->DeleteViewContainer();
    mViewWindow.parent = parent;
    mResizeRequests.clear();
    return mGUI->CreateViewContainer(&mViewWindow);
}

void HostSimulator::CloseView()
{
    if (mGUI)
        mGUI->DeleteViewContainer();
}

AAXEditorView* HostSimulator::View() const
{
    return mGUI ? mGUI->View() : nullptr;
}

void HostSimulator::IdleView()
{
    if (AAXEditorView* view = View())
    {
        // Events come before the tick, so that a change made by input can be drawn in the same
        // call.
        view->ProcessEvents();
        view->OnDisplayTick();
    }
}

AAXResult HostSimulator::ViewWindow::SetViewSize(const AAXViewSize& size)
{
    if (size.width <= 0 || size.height <= 0)
        return kAAXErrorInvalidArgument;
    // Recorded before the follower runs, so the follower already finds this request in the list.
    // Empty or negative sizes are refused above and leave no trace.
    mHost.mResizeRequests.push_back(size);
    if (mHost.mResizeFollower)
        mHost.mResizeFollower(size);
    return kAAXSuccess;
}

const IPlugAAX& HostSimulator::Plugin() const
{
    // A reference cannot express a missing effect, hence the exception instead of an error code.
    if (!mPlugin)
        throw std::logic_error("HostSimulator::Plugin: no effect has been instantiated");
    return *mPlugin;
}

IPlugAAX& HostSimulator::Plugin()
{
    if (!mPlugin)
        throw std::logic_error("HostSimulator::Plugin: no effect has been instantiated");
    return *mPlugin;
}

AAXResult HostSimulator::TouchParameter(const char* id)
{
    mGestures.push_back({Gesture::Kind::kTouch, id ? id : "", 0.});
    return kAAXSuccess;
}

AAXResult HostSimulator::PostSetValueRequest(const char* id, double normalised)
{
    // The gesture is recorded even if the update then fails. A null ID is stored as an empty
    // string but passed on to the effect as null.
    mGestures.push_back({Gesture::Kind::kSetValue, id ? id : "", normalised});
    return mPlugin ? mPlugin->UpdateParameterNormalizedValue(id, normalised) : kAAXErrorNotInitialised;
}

AAXResult HostSimulator::ReleaseParameter(const char* id)
{
    mGestures.push_back({Gesture::Kind::kRelease, id ? id : "", 0.});
    return kAAXSuccess;
}

} // namespace dyx
