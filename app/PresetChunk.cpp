/*
 * Reads, writes and judges the raw bytes of a stored state. Numbers cross between bytes and memory
 * as unsigned integers assembled lowest byte first and then copied bit for bit, so the result does
 * not depend on the machine's own byte order. The readers check the length first and leave their
 * target untouched when bytes are lacking. Diagnose builds on them: it compares length, editor
 * block and values with what the plug-in itself accepts and returns sentences, changing neither
 * the bytes nor the plug-in.
 */
#include "app/PresetChunk.h"

#include "host/EditorBlockRule.h"

#include "app/TextTable.h"
#include "host/IPluginBase.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace dyx::preset
{

namespace
{

// Starts at the highest byte and shifts it up, so the byte at `offset` ends in the lowest eight
// bits: 01 02 with width 2 gives 0x0201. There is no length check here; callers ask Holds first.
// Width may be at most 8.
std::uint64_t ReadLittleEndian(const std::vector<std::uint8_t>& bytes, int offset, int width)
{
    std::uint64_t bits = 0;
    for (int i = width - 1; i >= 0; --i)
        bits = (bits << 8) | bytes[static_cast<std::size_t>(offset + i)];
    return bits;
}

bool Holds(const std::vector<std::uint8_t>& bytes, int offset, int width)
{
    // The sign is tested before the cast, which would turn a negative offset into a huge one.
    // Value 10 starts at 12 + 80 = 92 and ends at 100, so 100 bytes just hold it and 99 do not.
    return offset >= 0 && static_cast<std::size_t>(offset) + static_cast<std::size_t>(width) <= bytes.size();
}

std::string ParamName(const IPluginBase& plugin, int index)
{
    const IParam* param = plugin.GetParam(index);
    if (!param || param->GetKind() == kParamKindNone)
        return "the meter slot";
    return param->GetName();
}

std::string Range(int first, int last)
{
    return first == last ? "parameter " + std::to_string(first)
                         : "parameters " + std::to_string(first) + ".." + std::to_string(last);
}

// What a restore makes of a missing value: 0.0 limited into the parameter's range.
std::string MissingValueOutcome(const IPluginBase& plugin, int index)
{
    // The index must name an existing parameter, because it is dereferenced below. Diagnose meets
    // this: a chunk shorter than complete lacks at least one value, so its index stays below the
    // parameter count.
    const IParam* param = plugin.GetParam(index);
    return "parameter " + std::to_string(index) + " (" + ParamName(plugin, index) + ") would be set to " +
           ValueText(*param, param->LimitValue(0.));
}

bool PlausibleEditorBlock(const EditorBlock& block, const Config& config)
{
    return ClassifyEditorBlock(block.width, block.height, block.scale, config) != EditorBlockKind::kForeign;
}

} // namespace

std::string ValueText(const IParam& param, double value)
{
    std::string shown;
    param.FormatDisplay(value, false, shown, true);
    // The unit is added only when the value has no display text of its own, so a value shown as a
    // word or ratio is not followed by a unit.
    if (param.GetLabel()[0] && !param.FindDisplayText(value)[0])
        shown += std::string(" ") + param.GetLabel();
    return shown;
}

bool ReadEditorBlock(const std::vector<std::uint8_t>& bytes, EditorBlock& block)
{
    if (!Holds(bytes, 0, kEditorBlockBytes))
        return false;
    // Going through the unsigned 32-bit type keeps the sign bit: four bytes of FF read as -1.
    block.width = static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadLittleEndian(bytes, 0, 4)));
    block.height = static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadLittleEndian(bytes, 4, 4)));
    const std::uint32_t scaleBits = static_cast<std::uint32_t>(ReadLittleEndian(bytes, 8, 4));
    // Copying the bits avoids the aliasing and alignment trouble of reading the bytes through a
    // float pointer.
    std::memcpy(&block.scale, &scaleBits, sizeof block.scale);
    return true;
}

bool ReadValue(const std::vector<std::uint8_t>& bytes, int index, double& value)
{
    if (!Holds(bytes, ValueOffset(index), kValueBytes))
        return false;
    const std::uint64_t bits = ReadLittleEndian(bytes, ValueOffset(index), kValueBytes);
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

void WriteValue(std::vector<std::uint8_t>& bytes, int index, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int offset = ValueOffset(index);
    // The mirror image of ReadLittleEndian. at() throws std::out_of_range when the chunk ends too
    // early, and bytes stored before that point stay changed.
    for (int i = 0; i < kValueBytes; ++i)
        bytes.at(static_cast<std::size_t>(offset + i)) = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::vector<std::string> Diagnose(const std::vector<std::uint8_t>& bytes, const IPluginBase& plugin)
{
    std::vector<std::string> findings;
    const int n = plugin.NParams();
    const int complete = CompleteSize(n);
    const std::size_t size = bytes.size();
    const std::string sizeText = std::to_string(size) + " of " + std::to_string(complete) + " bytes";

    if (size < static_cast<std::size_t>(kEditorBlockBytes))
        findings.push_back("short: " + sizeText + "; the editor block is incomplete and " + Range(0, n - 1) +
                           " would keep their current values");
    else if (size < static_cast<std::size_t>(complete))
    {
        // The number of whole values present is also the index of the first missing one: 30 bytes
        // give (30 - 12) / 8 = 2, so values 0 and 1 are whole and value 2 is cut off. Only that
        // one is described as set from zero; the later ones keep what they have.
        const int missing = static_cast<int>((size - kEditorBlockBytes) / kValueBytes);
        std::string finding = "short: " + sizeText + "; " + MissingValueOutcome(plugin, missing);
        if (missing + 1 < n)
            finding += " and " + Range(missing + 1, n - 1) + " would keep their current values";
        findings.push_back(finding);
    }
    else if (size > static_cast<std::size_t>(complete))
        findings.push_back("long: " + sizeText + "; the last " + std::to_string(size - complete) +
                           " bytes would be ignored");

    EditorBlock block;
    // A chunk too short for the block makes ReadEditorBlock return false, so it gets the "short:"
    // finding alone.
    if (ReadEditorBlock(bytes, block) && !PlausibleEditorBlock(block, plugin.GetConfig()))
        findings.push_back("foreign: the editor block reads " + std::to_string(block.width) + " x " +
                           std::to_string(block.height) + " at scale " + ShortestNumber(block.scale) +
                           ", which this plug-in never writes");

    for (int i = 0; i < n; ++i)
    {
        double value = 0.;
        const IParam* param = plugin.GetParam(i);
        // The first value the bytes do not hold ends the loop; the length finding already covers
        // it and those after it.
        if (!ReadValue(bytes, i, value) || !param)
            break;
        const std::string what =
            "foreign: parameter " + std::to_string(i) + " (" + ParamName(plugin, i) + ")";
        // NaN has to be tested first, because every comparison with it is false and the range test
        // would let it pass. Standing before the kind test, it also reports a NaN in an undeclared
        // slot.
        if (std::isnan(value))
            findings.push_back(what + " is stored as NaN; a restore would keep its current value");
        else if (param->GetKind() == kParamKindNone)
            continue;
        else if (value < param->GetMin() || value > param->GetMax())
            findings.push_back(what + " is stored as " + ShortestNumber(value) + ", outside " +
                               ShortestNumber(param->GetMin()) + ".." + ShortestNumber(param->GetMax()) +
                               "; a restore would limit it to " +
                               // A zero rounded from below is still just 0 to the reader.
                               ShortestNumber(param->LimitValue(value) + 0.));
        else if (param->LimitValue(value) != value)
            findings.push_back(what + " is stored as " + ShortestNumber(value) +
                               ", between its steps; a restore would snap it to " +
                               ShortestNumber(param->LimitValue(value)));
    }
    return findings;
}

} // namespace dyx::preset
