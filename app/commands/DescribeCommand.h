#pragma once

#include <ostream>

namespace CLI
{
class App;
}

namespace dyx
{

class HostSimulator;

// What a host learns from the effect description and from initialising an instance: identity,
// components, and the registered parameters in registration order with the host's text of each
// default. `host` must hold an instantiated effect.
void PrintDescriptionText(const HostSimulator& host, std::ostream& out);
void PrintDescriptionJson(const HostSimulator& host, std::ostream& out);

// `dyx describe [--json]`.
void AddDescribeCommand(CLI::App& app);

} // namespace dyx
