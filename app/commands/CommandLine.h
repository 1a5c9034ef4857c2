#pragma once

namespace CLI
{
class App;
}

namespace dyx
{

// Parses the command line and runs the chosen command. Every error becomes one line on stderr;
// the result is the exit status: 0, 1 for failures, 2 for usage errors.
int RunCommandLine(CLI::App& app, int argc, char** argv);

} // namespace dyx
