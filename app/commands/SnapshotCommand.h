#pragma once

namespace CLI
{
class App;
}

namespace dyx
{

// `dyx snapshot OUT.png`: a picture of the editor exactly as its window shows it.
void AddSnapshotCommand(CLI::App& app);

} // namespace dyx
