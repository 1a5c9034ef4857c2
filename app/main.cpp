#include "app/ParamsCommand.h"
#include "plugin/DYX.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv)
{
    dyx::DYX plugin;
    CLI::App app{"dyx: the DYX compressor on the command line"};
    app.set_version_flag("--version", plugin.GetPluginVersionString());
    app.require_subcommand(1);

    bool json = false;
    CLI::App* params = app.add_subcommand("params", "List the parameters as a host sees them");
    params->add_flag("--json", json, "Print a JSON array instead of a table");
    params->callback([&] {
        if (json)
            dyx::PrintParamsJson(plugin, std::cout);
        else
            dyx::PrintParamsTable(plugin, std::cout);
    });

    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::ParseError& e)
    {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    return 0;
}
