/*
 * Builds the `dyx` command line from its subcommands, hands it to RunCommandLine and returns that
 * result as the exit code.
 */
#include "app/commands/CommandLine.h"
#include "app/commands/DemoCommand.h"
#include "app/commands/DescribeCommand.h"
#include "app/commands/EditorCommand.h"
#include "app/commands/ParamsCommand.h"
#include "app/commands/PresetsCommand.h"
#include "app/commands/RenderCommand.h"
#include "app/commands/ResourcesCommand.h"
#include "app/commands/SnapshotCommand.h"
#include "app/commands/StateCommand.h"
#include "app/console/InterruptWatch.h"
#include "app/curves/CurvesCommand.h"
#include "framework/PlugFactory.h"

#include <CLI/CLI.hpp>

// Each command lives in its own file; this only puts them on the command line.
int main(int argc, char** argv)
{
    dyx::StartInterruptWatch(); // before anything can start a thread
    CLI::App app{"dyx: the DYX compressor on the command line"};
    // The version text is the plug-in's own, so an instance is made on every run, whether or not
    // the flag is given.
    app.set_version_flag("--version", dyx::MakePlugInstance(dyx::InstanceInfo{})->GetPluginVersionString());
    // Exactly one subcommand is required; plain `dyx` is a usage error.
    app.require_subcommand(1);

    // The help lists the subcommands in the order they are added here.
    dyx::AddParamsCommand(app);
    dyx::AddRenderCommand(app);
    dyx::AddDemoCommand(app);
    dyx::AddStateCommand(app);
    dyx::AddPresetsCommand(app);
    dyx::AddDescribeCommand(app);
    dyx::AddSnapshotCommand(app);
    dyx::AddEditorCommand(app);
    dyx::AddResourcesCommand(app);
    dyx::AddCurvesCommand(app);

    return dyx::RunCommandLine(app, argc, argv);
}
