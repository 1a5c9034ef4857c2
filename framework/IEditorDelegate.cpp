#include "framework/IEditorDelegate.h"

namespace dyx
{

IEditorDelegate::IEditorDelegate(int nParams)
    : mNumParams(nParams > 0 ? nParams : 0), mParams(std::make_unique<IParam[]>(mNumParams))
{
}

IEditorDelegate::EditorState IEditorDelegate::GetRememberedEditorState() const
{
    return {mRememberedWidth.Get(), mRememberedHeight.Get(), mRememberedScale.Get()};
}

void IEditorDelegate::RememberEditorState(const EditorState& state)
{
    mRememberedWidth.Set(state.width);
    mRememberedHeight.Set(state.height);
    mRememberedScale.Set(state.scale);
}

bool IEditorDelegate::SaveEditorState(ChunkBuffer& chunk) const
{
    EditorState state;
    if (!GetOpenEditorState(state))
        state = GetRememberedEditorState();
    return chunk.PutInt32(state.width) && chunk.PutInt32(state.height) && chunk.PutFloat(state.scale);
}

int IEditorDelegate::LoadEditorState(const ChunkBuffer& chunk, int position)
{
    EditorState state;
    position = chunk.GetInt32(state.width, position);
    position = chunk.GetInt32(state.height, position);
    position = chunk.GetFloat(state.scale, position);

    EditorState open;
    if (GetOpenEditorState(open))
    {
        if (IsUsableEditorState(state))
            ResizeOpenEditor(state);
    }
    else
    {
        RememberEditorState(state);
    }
    return position;
}

} // namespace dyx
