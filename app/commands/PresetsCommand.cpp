/*
 * Lists the factory presets as text, JSON or a Markdown table, or writes them out as preset files.
 * The callback picks one of the four from the parsed options, and each walks FactoryPresets() in
 * its own way. Text and JSON need a plug-in instance for parameter names and value formatting,
 * Markdown measures each preset as it goes, and export turns each preset into a chunk and commits
 * the files as one group. File names come from one helper, so the JSON names the files that an
 * export writes.
 */
#include "app/commands/PresetsCommand.h"

#include "app/audio/OutputFile.h"
#include "app/console/CommandError.h"
#include "app/console/Console.h"
#include "app/console/TextTable.h"
#include "app/presets/PresetChunk.h"
#include "app/render/PluginSetup.h"
#include "app/render/PresetMeasurement.h"
#include "framework/PlugFactory.h"
#include "plugin/DYXPresets.h"

#include <CLI/CLI.hpp>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <memory>

namespace dyx
{

namespace
{

namespace fs = std::filesystem;

struct PresetsOptions
{
    // These fields are filled by the parser and read by the callback. An empty exportFolder means
    // that no export was asked for.
    bool json = false;
    bool markdown = false;
    std::string exportFolder;
    bool force = false;
    bool quiet = false;
};

// "Input 20 dB, Ratio 4:1, ...": the preset's values in parameter order.
std::string SettingsText(const FactoryPreset& preset, const IPlugInstance& plugin)
{
    std::string text;
    // The outer loop runs over the parameters, so the text follows their order whatever order the
    // preset lists its values in. The inner loop does not stop at a match: an index listed twice
    // would be printed twice.
    for (int i = 0; i < plugin.NParams(); ++i)
        for (const PresetValue& v : preset.values)
            if (v.index == i)
            {
                const IParam& param = *plugin.GetParam(i);
                text += (text.empty() ? "" : ", ") + std::string(param.GetName()) + " " +
                        preset::ValueText(param, v.value);
            }
    return text.empty() ? "every parameter at its default" : text;
}

std::string FileName(const FactoryPreset& preset)
{
    return PresetSlug(preset) + ".dyxstate";
}

void ExportPresets(const PresetsOptions& options)
{
    // The folder has to exist before the outputs below are claimed inside it.
    CreateOutputFolder(options.exportFolder, "--export");
    // Every file is claimed before any is written, and all are moved into place together: one
    // that exists already (without --force) leaves the folder as it was.
    std::vector<std::unique_ptr<OutputFile>> files;
    for (const FactoryPreset& preset : FactoryPresets())
        files.push_back(std::make_unique<OutputFile>(
            (fs::path(options.exportFolder) / FileName(preset)).string(), "--export", options.force));
    // These pointers do not own anything; files must stay alive until CommitOutputs has returned.
    std::vector<OutputFile*> outputs;
    // Counts along with the second walk over the presets. files was filled in the same order, so
    // files[i] belongs to the current preset; the increment comes after the write, when the
    // pointer is taken.
    std::size_t i = 0;
    for (const FactoryPreset& preset : FactoryPresets())
    {
        WriteBytes(FactoryPresetChunk(preset), *files[i], "--export");
        outputs.push_back(files[i++].get());
    }
    // Reached only when every write above returned without throwing.
    CommitOutputs(outputs);
    Console console(std::cout, std::cerr, options.quiet, false);
    console.Info("wrote " + std::to_string(outputs.size()) + " presets into " + options.exportFolder);
}

} // namespace

void PrintPresetList(std::ostream& out)
{
    // The instance serves SettingsText alone, for parameter names and value texts; the presets are
    // not loaded into it.
    const std::unique_ptr<IPlugInstance> plugin = MakePlugInstance(InstanceInfo{});
    for (const FactoryPreset& preset : FactoryPresets())
        out << preset.name << " (tuned on " << PresetMaterialName(preset.material) << ")\n"
            << "  " << preset.purpose << "\n"
            << "  " << SettingsText(preset, *plugin) << "\n";
}

void PrintPresetJson(std::ostream& out)
{
    const std::unique_ptr<IPlugInstance> plugin = MakePlugInstance(InstanceInfo{});
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FactoryPreset& preset : FactoryPresets())
    {
        nlohmann::ordered_json entry;
        entry["name"] = preset.name;
        entry["file"] = FileName(preset);
        entry["purpose"] = preset.purpose;
        entry["material"] = PresetMaterialName(preset.material);
        // Every parameter's real value as the preset stores it, by name.
        const std::vector<std::uint8_t> chunk = FactoryPresetChunk(preset);
        // An explicit object prints as {} when nothing is added, where an untouched JSON value
        // would print as null.
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        for (int i = 0; i < plugin->NParams(); ++i)
        {
            const IParam& param = *plugin->GetParam(i);
            double value = 0.;
            // A value is added only when it was really read from the chunk, so the 0 it starts
            // with never appears as if it were a setting. Undeclared slots are skipped before the
            // read.
            if (param.GetKind() != kParamKindNone && preset::ReadValue(chunk, i, value))
                values[param.GetName()] = value;
        }
        entry["values"] = values;
        list.push_back(entry);
    }
    out << list.dump(2) << '\n';
}

void PrintPresetMarkdown(std::ostream& out)
{
    out << "| preset | what it is for | tuned on | average gain reduction | peak gain reduction |\n"
        << "|---|---|---|---:|---:|\n";
    for (const FactoryPreset& preset : FactoryPresets())
    {
        // The measurement runs inside the loop and each row is written right after it, so an
        // exception part of the way leaves the earlier rows already printed.
        const PresetMeasurement measured = MeasurePreset(preset);
        out << "| " << preset.name << " | " << preset.purpose << " | " << PresetMaterialName(preset.material)
            << " | " << DecibelText(measured.averageDb) << " | " << DecibelText(measured.peakDb) << " |\n";
    }
}

void AddPresetsCommand(CLI::App& app)
{
    // Shared with the callback, which runs after this function has returned; the options below
    // write straight into this object.
    auto options = std::make_shared<PresetsOptions>();
    CLI::App* command =
        app.add_subcommand("presets", "List the factory presets, or write them as preset files");
    command->footer(
        "Each preset is a job: its name, what it is for, the material it was tuned on and the values\n"
        "it sets (every other parameter stays at its default). Use one with dyx render --preset NAME\n"
        "(a unique start of the name is enough, in any letter case); hosts list the same presets from\n"
        "the LV2 bundle. --export writes them as NAME.dyxstate files for dyx render --state and\n"
        "dyx state; an existing file is replaced only with --force, and then all of them together.\n"
        "--markdown renders each preset on its material (synthesised, the same every run) and prints\n"
        "the user guide's preset table with the measured average and peak gain reduction.");
    auto* json = command->add_flag("--json", options->json, "Print a JSON array instead of a list");
    auto* markdown = command->add_flag("--markdown", options->markdown,
                                       "Print the user guide's preset table, measuring every preset");
    // The check refuses an empty DIR because the callback takes an empty folder to mean no export,
    // and would print the plain list instead.
    auto* folder =
        command
            ->add_option("--export", options->exportFolder,
                         "Write every preset into DIR as a .dyxstate file (DIR is created if missing)")
            ->check([](const std::string& text)
                    { return text.empty() ? std::string("the folder name is empty") : std::string(); })
            ->type_name("DIR");
    // Together with the next line this covers all three pairs of --json, --markdown and --export,
    // so at most one of them is set and the order of the tests in the callback does not matter.
    json->excludes(markdown)->excludes(folder);
    markdown->excludes(folder);
    // Read on the export path alone, like --quiet below; the three printing forms do not look at
    // either.
    command->add_flag("--force", options->force, "With --export: replace existing preset files");
    command->add_flag("-q,--quiet", options->quiet, "With --export: print nothing but errors");
    command->callback(
        [options]
        {
            if (!options->exportFolder.empty())
                ExportPresets(*options);
            else if (options->json)
                PrintPresetJson(std::cout);
            else if (options->markdown)
                PrintPresetMarkdown(std::cout);
            else
                PrintPresetList(std::cout);
        });
}

} // namespace dyx
