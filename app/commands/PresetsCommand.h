#pragma once

#include <ostream>

namespace CLI
{
class App;
}

namespace dyx
{

// The factory presets: each one's name, purpose, material and settings as text, or as a JSON array.
void PrintPresetList(std::ostream& out);
void PrintPresetJson(std::ostream& out);
// The documentation's preset table (Markdown), with each preset's gain reduction measured afresh
// on its material.
void PrintPresetMarkdown(std::ostream& out);

// `dyx presets [--json | --markdown | --export DIR [--force]]`.
void AddPresetsCommand(CLI::App& app);

} // namespace dyx
