#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dyx
{

class IParam;
class IPluginBase;

// The bytes of a stored state as preset files keep them: the editor block (width, height, scale)
// and then every parameter's real value, all little-endian, with no header of any kind.
namespace preset
{

inline constexpr int kEditorBlockBytes = 12;
inline constexpr int kValueBytes = 8;

inline int ValueOffset(int index)
{
    return kEditorBlockBytes + kValueBytes * index;
}

inline int CompleteSize(int nParams)
{
    return ValueOffset(nParams);
}

struct EditorBlock
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    float scale = 0.f;
};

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
