#include "app/commands/CommandLine.h"

#include "app/console/CommandError.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

namespace dyx
{

namespace
{

// CLI11's messages can span lines; ours are one line each.
std::string OneLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

} // namespace

int RunCommandLine(CLI::App& app, int argc, char** argv)
{
    app.failure_message([](const CLI::App*, const CLI::Error& error)
                        { return "dyx: " + OneLine(error.what()) + " (see --help)\n"; });
    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::ParseError& e)
    {
        const int status = app.exit(e);
        return status == 0 ? 0 : CommandError::kUsage;
    }
    catch (const CommandError& e)
    {
        std::cout.flush();
        std::cerr << "dyx: " << e.what() << '\n';
        return e.ExitStatus();
    }
    catch (const std::exception& e)
    {
        std::cerr << "dyx: " << OneLine(e.what()) << '\n';
        return CommandError::kFailure;
    }
    // A closed or full stdout loses what the command printed: a failure, as for any other file.
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout))
    {
        std::cerr << "dyx: cannot write to standard output\n";
        return CommandError::kFailure;
    }
    return 0;
}

} // namespace dyx
