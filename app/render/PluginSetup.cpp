#include "app/render/PluginSetup.h"

#include "app/audio/OutputFile.h"
#include "app/console/CommandError.h"
#include "app/console/Console.h"
#include "app/presets/PresetChunk.h"
#include "app/render/ParameterAssignment.h"
#include "app/render/PluginHost.h"
#include "app/render/RenderJob.h"
#include "plugin/DYXConfig.h"

#include <fstream>

namespace dyx
{

void WriteBytes(const std::vector<std::uint8_t>& bytes, const OutputFile& file, const std::string& option)
{
    std::ofstream out(file.TempPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out.fail())
        throw Failure(option + " " + file.Path() + ": write error");
    file.ExpectSize(bytes.size());
}

// Restores through the chunk call, as a host does.
void RestorePreset(PluginHost& host, const std::string& path, Console& console)
{
    std::vector<unsigned char> file = ReadSmallFile(path, "--state", kMaxPresetBytes);
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    for (const std::string& finding : preset::Diagnose(bytes, host.Plugin()))
        console.Warning("--state " + path + ": " + finding);
    host.SetChunk(bytes);
}

// Real values go in as a preset carries them: the plug-in's own chunk with the values written in
// place, handed back, so that they are limited by the plug-in and never pass through normalised form.
void ApplyAssignments(PluginHost& host, const std::vector<std::string>& sets, Console& console)
{
    if (sets.empty())
        return;
    std::vector<ParameterAssignment> assignments;
    for (const std::string& text : sets)
        assignments.push_back(ParseParameterAssignment(text, host.Plugin()));
    std::vector<std::uint8_t> chunk = host.GetChunk();
    if (chunk.size() < static_cast<std::size_t>(preset::CompleteSize(host.Plugin().NParams())))
        throw Failure("the plug-in handed over a state of " + std::to_string(chunk.size()) +
                      " bytes, too short to set parameters in");
    for (const ParameterAssignment& assignment : assignments)
    {
        if (const auto notice = LimitNotice(assignment, host.Plugin()))
            console.Warning(*notice);
        preset::WriteValue(chunk, assignment.index, assignment.value);
    }
    host.SetChunk(chunk);
}

} // namespace dyx
