#pragma once

#include "framework/EditorControls.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace dyx
{

class IGraphics;
class IEditorDelegate;

// Hands what the host changes (on the framework's threads) to the editor's controls, which only the
// user-interface thread may touch: per parameter one pending real value with its flag, and one word
// for the latest highlight. Writers never wait; the display tick applies what is pending. When the host
// changes a parameter several times between two ticks, the controls see the latest value.
class EditorParamHandOff final : public EditorControls
{
public:
    explicit EditorParamHandOff(const IEditorDelegate& plug);

    // EditorControls, from any thread
    void SetParamValueFromHost(int paramIdx, double value) override;
    void SetParamHighlight(int paramIdx, bool highlighted, int color) override;
    void OnParamValuesRestored() override;

    // On the user-interface thread: gives the pending values (normalised by their parameters) and
    // highlights to the controls; after a restore, every parameter's current value.
    void Apply(IGraphics& graphics);

private:
    // A highlight word: bit 33 pending, bit 32 highlighted, the low 32 bits the host's colour code.
    static constexpr std::uint64_t kHighlightPending = std::uint64_t{1} << 33;
    static constexpr std::uint64_t kHighlightOn = std::uint64_t{1} << 32;

    const IEditorDelegate& mPlug;
    int mNumParams;
    std::unique_ptr<std::atomic<double>[]> mValues;
    std::unique_ptr<std::atomic<bool>[]> mValuePending;
    std::unique_ptr<std::atomic<std::uint64_t>[]> mHighlights;
    // Set by a restore: the next tick gives every control its parameter's current value.
    std::atomic<bool> mAllChanged{false};
};

} // namespace dyx
