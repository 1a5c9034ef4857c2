/*
 * Describes a preset file by setting the stored bytes beside what the plug-in makes of them. The
 * callback reads the file and passes its bytes to PrintPreset(), which diagnoses them, restores
 * them into a fresh plug-in and prints the findings, the editor block and one table row per
 * parameter slot. Stored values are read straight from the bytes, restored ones from the plug-in.
 */
#include "app/commands/StateCommand.h"

#include "app/audio/OutputFile.h"
#include "app/console/TextTable.h"
#include "app/presets/PresetChunk.h"
#include "app/render/PluginHost.h"
#include "app/render/RenderJob.h"
#include "framework/EditorBlockRule.h"
#include "plugin/DYXConfig.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <memory>

namespace dyx
{

namespace
{

// Reads the block from the file's bytes, not from the plug-in, so it shows what was saved even
// where the editor would open at another size.
std::string EditorText(const std::vector<std::uint8_t>& bytes)
{
    preset::EditorBlock block;
    if (!preset::ReadEditorBlock(bytes, block))
        return "incomplete";
    std::string text = std::to_string(block.width) + " x " + std::to_string(block.height) + " at scale " +
                       ShortestNumber(block.scale);
    if (ClassifyEditorBlock(block.width, block.height, block.scale, kDYXConfig) == EditorBlockKind::kNotSet)
        text += " (the editor had not been opened; it opens at its default size)";
    return text;
}

} // namespace

void PrintPreset(const std::string& name, const std::vector<std::uint8_t>& bytes, std::ostream& out)
{
    // The values a restore really produces come from the plug-in itself, restored the host's way.
    PluginHost host(2, 44100.);
    const std::vector<std::string> findings = preset::Diagnose(bytes, host.Plugin());
    // Must come before the loop below, which reads the parameters' values as the restore left
    // them.
    host.SetChunk(bytes);
    const IPlugInstance& plugin = host.Plugin();

    out << name << ": " << bytes.size() << " bytes";
    if (findings.empty())
        out << ", a complete DYX preset\n";
    else
    {
        out << '\n';
        for (const std::string& finding : findings)
            out << "  " << finding << '\n';
    }
    out << "editor: " << EditorText(bytes) << '\n';

    std::vector<std::vector<std::string>> rows = {{"index", "name", "stored", "after a restore"}};
    // Without a whole editor block a restore reads no value at all.
    bool missingSeen = bytes.size() < static_cast<std::size_t>(preset::kEditorBlockBytes);
    for (int i = 0; i < plugin.NParams(); ++i)
    {
        const IParam& param = *plugin.GetParam(i);
        // Slots of kind none have no name or display format of their own, so they get a dash and
        // the bare number.
        const bool declared = param.GetKind() != kParamKindNone;
        double stored = 0.;
        std::string storedText;
        // Only the first value that cannot be read is called missing; later ones get a dash. With
        // 12 bytes of editor block and 8 per value, a 40-byte file holds values 0 to 2, so index 3
        // shows missing and index 4 onwards a dash.
        if (preset::ReadValue(bytes, i, stored))
            storedText = ShortestNumber(stored);
        else
        {
            storedText = missingSeen ? "-" : "missing";
            missingSeen = true;
        }
        std::string shown;
        if (declared)
            param.FormatDisplayWithLabel(shown, true);
        else
            shown = ShortestNumber(param.GetValue()) + " (meter slot, not a parameter)";
        if (storedText == "-")
            shown += " (not stored: keeps the current value)";
        rows.push_back({std::to_string(i), declared ? param.GetName() : "-", storedText, shown});
    }
    PrintTable(rows, out);
}

void AddStateCommand(CLI::App& app)
{
    auto file = std::make_shared<std::string>();
    CLI::App* command =
        app.add_subcommand("state", "Show what a preset file holds and what a restore makes of it");
    command->footer(
        "A preset is the plug-in's state chunk exactly: the editor block (width, height, scale),\n"
        "then the 15 parameter values as little-endian doubles, 132 bytes in all. Short, long and\n"
        "foreign files are described, not refused: the listing shows what a host would restore.");
    command->add_option("FILE", *file, "Preset file (as written by dyx render --save-state)")->required();
    command->callback(
        [file]
        {
            // The size limit is passed to the read itself, ahead of any look at the contents.
            const std::vector<unsigned char> raw = ReadSmallFile(*file, "FILE", kMaxPresetBytes);
            PrintPreset(*file, std::vector<std::uint8_t>(raw.begin(), raw.end()), std::cout);
        });
}

} // namespace dyx
