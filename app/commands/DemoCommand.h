#pragma once

namespace CLI
{
class App;
}

namespace dyx
{

// `dyx demo [DIR]`.
void AddDemoCommand(CLI::App& app);

} // namespace dyx
