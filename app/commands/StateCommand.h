#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace CLI
{
class App;
}

namespace dyx
{

// `dyx state FILE`.
void AddStateCommand(CLI::App& app);

// Describes a preset's bytes: what is wrong with them, if anything, the editor block, and every
// parameter as stored and as the plug-in takes it on a restore through the host's chunk call.
void PrintPreset(const std::string& name, const std::vector<std::uint8_t>& bytes, std::ostream& out);

} // namespace dyx
