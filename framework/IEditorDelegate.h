#pragma once

#include "framework/ChunkBuffer.h"
#include "framework/Config.h"
#include "framework/IParam.h"
#include "framework/RelaxedAtomic.h"

#include <cstdint>
#include <memory>

namespace dyx
{

// Owns the plug-in's parameter list: as many parameters as the configuration names, created
// once and never resized, so that an index always names the same object. Also keeps the editor's
// size and scale while no editor window exists, so that they survive closing and stored state.
class IEditorDelegate
{
public:
    // Width and height in the editor's logical units, and its draw scale.
    struct EditorState
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
        float scale = 0.f;
    };

    // The stored state's layout: the editor block (width, height, scale), then every parameter's
    // value as a double in index order, all little-endian (ChunkBuffer), with no header of any kind.
    static constexpr int kEditorStateSize = 12;
    static constexpr int kStoredValueSize = 8;
    static constexpr int StoredValueOffset(int paramIdx)
    {
        return kEditorStateSize + kStoredValueSize * paramIdx;
    }

    explicit IEditorDelegate(int nParams);
    virtual ~IEditorDelegate() = default;
    IEditorDelegate(const IEditorDelegate&) = delete;
    IEditorDelegate& operator=(const IEditorDelegate&) = delete;

    int NParams() const { return mNumParams; }
    // nullptr for an index outside the list.
    IParam* GetParam(int index) { return ValidIndex(index) ? &mParams[index] : nullptr; }
    const IParam* GetParam(int index) const { return ValidIndex(index) ? &mParams[index] : nullptr; }
    bool ValidIndex(int index) const { return index >= 0 && index < mNumParams; }

    // The values kept while the editor is closed; 0, 0, 0 until it first closes or a state is
    // restored.
    EditorState GetRememberedEditorState() const;
    // Called by the editor as its window closes, and by a restore while it is closed.
    void RememberEditorState(const EditorState& state);

    // Appends width, height and scale: the open editor's, else the remembered ones. False when the
    // buffer cannot grow.
    bool SaveEditorState(ChunkBuffer& chunk) const;
    // Reads the editor block from position and returns the position after it (-1 when short).
    // An open editor is resized only by a usable block (IsUsableEditorState); a closed one
    // remembers the block as read, zeros included, and the same rule decides when it next opens.
    int LoadEditorState(const ChunkBuffer& chunk, int position);

    // Gives every editor control its parameter's current value after a restore.
    virtual void SendParamValuesToEditor() {}

    // Whether a block from outside can size the editor. The framework alone knows only that zeros
    // say nothing; a plug-in with a configured panel judges the whole record (EditorBlockRule).
    virtual bool IsUsableEditorState(const EditorState& state) const
    {
        return state.width != 0 && state.height != 0 && state.scale != 0.f;
    }

protected:
    // Seam for the editor window: true and its current size and scale while one is open.
    virtual bool GetOpenEditorState(EditorState& /*state*/) const { return false; }
    // Resizes the open editor; called only while GetOpenEditorState reports one.
    virtual void ResizeOpenEditor(const EditorState& /*state*/) {}

private:
    int mNumParams;
    std::unique_ptr<IParam[]> mParams;
    // Written by host threads (restore) and the editor's thread (closing); three separate words,
    // so a restore racing a close may mix the two, which only affects the next opening's size.
    RelaxedAtomic<std::int32_t> mRememberedWidth;
    RelaxedAtomic<std::int32_t> mRememberedHeight;
    RelaxedAtomic<float> mRememberedScale;
};

} // namespace dyx
