#pragma once

#include "framework/ChunkBuffer.h"
#include "framework/Config.h"
#include "framework/EditorBlockRule.h"
#include "framework/IGEditorDelegate.h"
#include "framework/ParamSource.h"

#include <string>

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

    // The whole editor block judged by the panel this plug-in configures (EditorBlockRule).
    bool IsUsableEditorState(const EditorState& state) const override
    {
        return ClassifyEditorBlock(state.width, state.height, state.scale, mConfig) ==
               EditorBlockKind::kUsable;
    }

    // Announces a change of one parameter; the plug-in reacts in OnParamChange(index).
    virtual void OnParamChange(int paramIdx, ParamSource source);
    // The plug-in's single-index change hook.
    virtual void OnParamChange(int /*paramIdx*/) {}
    // Announces every parameter in index order.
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
    // rest keep theirs. Then every parameter is announced as a preset change, read or not.
    int UnserializeParams(const ChunkBuffer& chunk, int startPos);
    // True when every stored parameter value matches the current one to single precision. The
    // editor block is skipped; a chunk too short to hold every value cannot confirm a match.
    bool CompareStoredState(const ChunkBuffer& stored) const;

private:
    Config mConfig;
};

} // namespace dyx
