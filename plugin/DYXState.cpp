#include "plugin/DYX.h"

namespace dyx
{

// The stored state is the editor block followed by every parameter value, so that a session
// reopens the editor at the size it was left.
bool DYX::SaveState(ChunkBuffer& chunk) const
{
    const bool editorSaved = SaveEditorState(chunk);
    const bool paramsSaved = SerializeParams(chunk);
    // A partial chunk must not be handed to the host as if it were the state.
    return editorSaved && paramsSaved;
}

int DYX::LoadState(const ChunkBuffer& chunk, int startPos)
{
    // A short editor block yields -1, which stops the parameter reader before its first value.
    const int pos = LoadEditorState(chunk, startPos);
    return UnserializeParams(chunk, pos);
}

} // namespace dyx
