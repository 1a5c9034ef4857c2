/*
 * Works out where each input of a batch will be written and throws a UsageError at the first name
 * it cannot accept. It only builds names and queries the file system, creating nothing. Clashes
 * between outputs are caught while the names are built; clashes with files being read are checked
 * once the list is complete.
 */
#include "app/render/BatchPlan.h"

#include "app/audio/OutputFile.h"
#include "app/console/CommandError.h"

#include <filesystem>
#include <map>

namespace dyx
{

namespace fs = std::filesystem;

std::vector<BatchEntry> PlanBatch(const std::vector<std::string>& inputs, const std::string& folder,
                                  const std::string& suffix, const std::vector<NamedPath>& otherInputs)
{
    if (folder.empty())
        throw UsageError("--out-dir: the folder name is empty");
    if (suffix.find('/') != std::string::npos)
        throw UsageError("--suffix " + suffix + ": is added to file names and cannot hold a /");
    std::error_code error;
    // The error_code overloads do not throw when the query itself fails. A folder that does not
    // exist yet passes.
    if (fs::exists(folder, error) && !fs::is_directory(folder, error))
        throw UsageError("--out-dir " + folder + ": exists and is not a folder");

    std::vector<BatchEntry> entries;
    std::map<std::string, std::string> inputOf; // output name -> the input that claimed it
    for (const std::string& input : inputs)
    {
        if (input.empty())
            throw UsageError("IN: the file name is empty");
        if (input == "-")
            throw UsageError("IN -: standard input has no name to give its output in --out-dir; "
                             "render it alone with dyx render - OUT");
        // A trailing slash leaves an empty filename, so "takes/" is refused below.
        const fs::path name = fs::path(input).filename();
        if (name.empty() || name == "." || name == "..")
            throw UsageError("IN " + input + ": names no file");
        // Only the last extension goes: "take.1.flac" with suffix "-x" becomes "take.1-x.wav".
        const std::string outputName = name.stem().string() + suffix + ".wav";
        const std::string output = (fs::path(folder) / outputName).string();
        // "a/kick.wav" and "b/kick.flac" collide here, and so does one input listed twice.
        if (const auto taken = inputOf.find(outputName); taken != inputOf.end())
            throw UsageError("IN " + input + " and IN " + taken->second + " would both be written to " +
                             output + "; render them into different folders, or rename one");
        inputOf.emplace(outputName, input);
        entries.push_back({input, output});
    }
    std::vector<NamedPath> named = otherInputs;
    for (const std::string& input : inputs)
        named.push_back({"IN", input});
    std::vector<NamedPath> outputs;
    for (const BatchEntry& entry : entries)
        outputs.push_back({"OUT", entry.output});
    RefuseClashingPaths(named, outputs);
    return entries;
}

} // namespace dyx
