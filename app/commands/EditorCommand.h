#pragma once

namespace CLI
{
class App;
}

namespace dyx
{

// `dyx editor`: the editor in a real window, on a live instance of the plug-in.
void AddEditorCommand(CLI::App& app);

} // namespace dyx
