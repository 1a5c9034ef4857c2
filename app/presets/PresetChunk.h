#pragma once

#include "framework/IEditorDelegate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dyx
{

class IParam;
class IPluginBase;

// The bytes of a stored state as preset files keep them: exactly the plug-in's state chunk, read and
// written with the framework's chunk code in its layout (IEditorDelegate).
namespace preset
{

inline constexpr int kEditorBlockBytes = IEditorDelegate::kEditorStateSize;

inline int CompleteSize(int nParams)
{
    return IEditorDelegate::StoredValueOffset(nParams);
}

using EditorBlock = IEditorDelegate::EditorState;

// A value as the user reads it: its display text ("8:1") or the number with its unit ("20 Hz").
std::string ValueText(const IParam& param, double value);

// False when the bytes end before the block or the value.
bool ReadEditorBlock(const std::vector<std::uint8_t>& bytes, EditorBlock& block);
bool ReadValue(const std::vector<std::uint8_t>& bytes, int index, double& value);
// The chunk must already hold the value's 8 bytes (a chunk the plug-in wrote always does).
void WriteValue(std::vector<std::uint8_t>& bytes, int index, double value);

// What is wrong with the bytes as a preset of this plug-in, one finding a line, each starting
// with "short:", "long:" or "foreign:"; empty for a sound preset. Says what a restore would do.
std::vector<std::string> Diagnose(const std::vector<std::uint8_t>& bytes, const IPluginBase& plugin);

} // namespace preset

} // namespace dyx
