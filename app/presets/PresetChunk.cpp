/*
 * Reads and edits single values in the raw bytes of a preset, and explains what restoring those
 * bytes would do. Positions come from IEditorDelegate, with the editor block first and the
 * parameter values after it. Diagnose checks the total size, then the editor block, then the
 * stored values in order, and collects findings as text. The read functions report missing bytes
 * by returning false, while WriteValue throws.
 */
#include "app/presets/PresetChunk.h"

#include "framework/EditorBlockRule.h"

#include "app/console/TextTable.h"
#include "framework/IPluginBase.h"

#include "framework/ChunkBuffer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace dyx::preset
{

namespace
{

ChunkBuffer AsChunk(const std::vector<std::uint8_t>& bytes)
{
    ChunkBuffer chunk;
    chunk.PutBytes(bytes.data(), bytes.size());
    return chunk;
}

std::string ParamName(const IPluginBase& plugin, int index)
{
    const IParam* param = plugin.GetParam(index);
    if (!param || param->GetKind() == kParamKindNone)
        return "the meter slot";
    return param->GetName();
}

// Both ends are included: 3 and 3 give "parameter 3", 3 and 5 give "parameters 3..5".
std::string Range(int first, int last)
{
    return first == last ? "parameter " + std::to_string(first)
                         : "parameters " + std::to_string(first) + ".." + std::to_string(last);
}

// What a restore makes of a missing value: 0.0 limited into the parameter's range.
std::string MissingValueOutcome(const IPluginBase& plugin, int index)
{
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
    // A value with a display text of its own, such as "8:1", stands without a unit.
    if (param.GetLabel()[0] && !param.FindDisplayText(value)[0])
        shown += std::string(" ") + param.GetLabel();
    return shown;
}

bool ReadEditorBlock(const std::vector<std::uint8_t>& bytes, EditorBlock& block)
{
    const ChunkBuffer chunk = AsChunk(bytes);
    // Each read returns where the next one starts, so the order width, height, scale must match
    // the stored layout. Only the last result decides whether the block was complete.
    int position = chunk.GetInt32(block.width, 0);
    position = chunk.GetInt32(block.height, position);
    return chunk.GetFloat(block.scale, position) >= 0;
}

bool ReadValue(const std::vector<std::uint8_t>& bytes, int index, double& value)
{
    // Refused before an offset is worked out, as a negative index names no stored value.
    if (index < 0)
        return false;
    return AsChunk(bytes).GetDouble(value, IEditorDelegate::StoredValueOffset(index)) >= 0;
}

void WriteValue(std::vector<std::uint8_t>& bytes, int index, double value)
{
    ChunkBuffer encoded;
    encoded.PutDouble(value);
    const int offset = IEditorDelegate::StoredValueOffset(index);
    // Checked before the copy, so a failed write leaves the bytes as they were. The index is
    // tested first, which keeps a negative offset from being turned into a huge unsigned number.
    if (index < 0 || static_cast<std::size_t>(offset) + IEditorDelegate::kStoredValueSize > bytes.size())
        throw std::out_of_range("preset::WriteValue: the chunk does not hold the value");
    std::copy(encoded.GetData(), encoded.GetData() + encoded.Size(), bytes.begin() + offset);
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
        // Only whole values count: 20 bytes after the editor block hold 2 values of 8 bytes, so
        // parameter 2 is the first missing one and the 4 odd bytes are dropped. That parameter is
        // reported as set from 0.0, the later ones as unchanged.
        const int missing = static_cast<int>((size - kEditorBlockBytes) / IEditorDelegate::kStoredValueSize);
        std::string finding = "short: " + sizeText + "; " + MissingValueOutcome(plugin, missing);
        if (missing + 1 < n)
            finding += " and " + Range(missing + 1, n - 1) + " would keep their current values";
        findings.push_back(finding);
    }
    else if (size > static_cast<std::size_t>(complete))
        findings.push_back("long: " + sizeText + "; the last " + std::to_string(size - complete) +
                           " bytes would be ignored");

    EditorBlock block;
    // A block that cannot be read is not judged here, since the size check above has already
    // reported it.
    if (ReadEditorBlock(bytes, block) && !PlausibleEditorBlock(block, plugin.GetConfig()))
        findings.push_back("foreign: the editor block reads " + std::to_string(block.width) + " x " +
                           std::to_string(block.height) + " at scale " + ShortestNumber(block.scale) +
                           ", which this plug-in never writes");

    for (int i = 0; i < n; ++i)
    {
        double value = 0.;
        const IParam* param = plugin.GetParam(i);
        // The first value that cannot be read ends the loop, as later ones lie further on still;
        // the size check has named them.
        if (!ReadValue(bytes, i, value) || !param)
            break;
        const std::string what =
            "foreign: parameter " + std::to_string(i) + " (" + ParamName(plugin, i) + ")";
        // NaN must be tested first: it passes both range comparisons unnoticed and, being unequal
        // to everything, would be reported as lying between steps. Slots of kind none are checked
        // for NaN alone. The range comes before the steps because limiting changes an outside
        // value too.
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
