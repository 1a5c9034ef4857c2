#pragma once

#include "framework/ChunkBuffer.h"
#include "framework/Config.h"
#include "framework/EditorBlockRule.h"
#include "framework/IGEditorDelegate.h"
#include "framework/ParamSource.h"
#include "framework/ParamValue.h"
#include "framework/ProductFacts.h"

#include <span>
#include <string>
#include <vector>

namespace dyx
{

// The plug-in's identity from its configuration record, and the announcement of parameter changes.
class IPluginBase : public IGEditorDelegate
{
public:
    explicit IPluginBase(const Config& config);

    const char* GetPluginName() const { return mConfig.pluginName; }
    const char* GetProductName() const { return mConfig.productName; }
    const char* GetMfrName() const { return mConfig.mfrName; }
    int GetPluginVersion() const { return mConfig.vendorVersion; }
    // "major.minor.patch" of the packed version.
    std::string GetPluginVersionString() const;
    std::int32_t GetUniqueID() const { return mConfig.uniqueID; }
    std::int32_t GetMfrID() const { return mConfig.mfrID; }
    const Config& GetConfig() const { return mConfig; }
    // The parameter a host's own on/off switch drives, and the slot of the meter reading; -1: none.
    int HostEnableParamIdx() const { return mConfig.hostEnableParamIdx; }
    int MeterParamIdx() const { return mConfig.meterParamIdx; }
    // What the product says about itself and its factory presets, for the bindings that describe it
    // to hosts; a running instance leaves them to its description (MakePlugDescription), empty here.
    virtual ProductText GetProductText() const { return {}; }
    virtual std::vector<FactoryPresetRecord> GetFactoryPresets() const { return {}; }

    // The whole editor block judged by the panel this plug-in configures (EditorBlockRule).
    bool IsUsableEditorState(const EditorState& state) const override
    {
        return ClassifyEditorBlock(state.width, state.height, state.scale, mConfig) ==
               EditorBlockKind::kUsable;
    }

    // The one way a parameter changes, whoever sends it (a host, the editor, a stored state): the
    // value is limited to the parameter's range and step and stored, a change from the host is
    // handed on to an open editor, and the change is announced with its source. A NaN says nothing
    // about what the sender wants and changes nothing; normalised positions beyond 0..1 count as the
    // nearer end. False for an index outside the list and for a NaN.
    bool ChangeParam(int paramIdx, ParamValue value, ParamSource source);
    // The same for a whole state (a restore): values[i] for parameter i, each limited and stored
    // (a NaN leaves its parameter as it is; parameters beyond the values keep theirs), then every
    // parameter announced in index order, so that no hook runs on a state half restored.
    void ChangeAllParams(std::span<const double> values, ParamSource source);

    // Where the plug-in learns of a change (the framework announces; nobody else calls it): by
    // default the single-index hook below.
    virtual void OnParamChange(int paramIdx, ParamSource source);
    // The plug-in's single-index change hook.
    virtual void OnParamChange(int /*paramIdx*/) {}
    // Announces every parameter in index order, each with its current value (the plug-in's own
    // values filled from its declarations, or a host's initialisation).
    void OnParamReset(ParamSource source);

    // The plug-in's stored state. By default just the parameter values; a plug-in that keeps more
    // (such as its editor's size) overrides both. LoadState returns the position after what it
    // read, or -1 when the chunk was short.
    virtual bool SaveState(ChunkBuffer& chunk) const { return SerializeParams(chunk); }
    virtual int LoadState(const ChunkBuffer& chunk, int startPos)
    {
        return UnserializeParams(chunk, startPos);
    }

    // Appends every parameter's real value in index order; false when the buffer cannot grow.
    bool SerializeParams(ChunkBuffer& chunk) const;
    // Reads values in index order until one is missing: that one is set to its limited 0.0, the
    // rest keep theirs. Then every parameter is announced as a preset change, read or not
    // (ChangeAllParams).
    int UnserializeParams(const ChunkBuffer& chunk, int startPos);
    // True when every stored parameter value matches the current one to single precision. The
    // editor block is skipped; a chunk too short to hold every value cannot confirm a match.
    bool CompareStoredState(const ChunkBuffer& stored) const;

protected:
    // A change from the host has been stored (real value); a plug-in with an editor link hands it on.
    virtual void HandHostChangeToEditor(int /*paramIdx*/, double /*value*/) {}

private:
    // ChangeParam without the announcement.
    bool StoreParamValue(int paramIdx, ParamValue value, ParamSource source);

    Config mConfig;
};

} // namespace dyx
