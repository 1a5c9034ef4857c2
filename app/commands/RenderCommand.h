#pragma once

namespace CLI
{
class App;
}

namespace dyx
{

// `dyx render IN OUT [options]`.
void AddRenderCommand(CLI::App& app);

} // namespace dyx
