#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dyx
{

class Console;
class OutputFile;
class PluginHost;

// Writes `bytes` as the finished content of `file` (not yet moved into place); a Failure naming
// `option` when it cannot.
void WriteBytes(const std::vector<std::uint8_t>& bytes, const OutputFile& file, const std::string& option);

// Restores a preset file the way a host restores one: its bytes, exactly, through the chunk call.
// What is odd about the file is a warning.
void RestorePreset(PluginHost& host, const std::string& path, Console& console);

// Applies `--set NAME=VALUE` texts in order; a usage error for an unknown name or value.
void ApplyAssignments(PluginHost& host, const std::vector<std::string>& sets, Console& console);

} // namespace dyx
