#pragma once

namespace CLI
{
class App;
}

namespace dyx
{

// `dyx curves DIR`: pictures of what DYX does at the settings given, measured on the plug-in itself.
void AddCurvesCommand(CLI::App& app);

} // namespace dyx
