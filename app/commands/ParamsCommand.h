#pragma once

#include <ostream>

namespace CLI
{
class App;
}

namespace dyx
{

class IPluginBase;

// Prints the parameter list of a freshly made plug-in as a host sees it: an aligned table, or a JSON array.
void PrintParamsTable(const IPluginBase& plugin, std::ostream& out);
void PrintParamsJson(const IPluginBase& plugin, std::ostream& out);

// `dyx params [--json]`.
void AddParamsCommand(CLI::App& app);

} // namespace dyx
