#pragma once

#include "app/audio/OutputFile.h"

#include <string>
#include <vector>

namespace dyx
{

// One file of a batch: where it is read from and where its render goes.
struct BatchEntry
{
    std::string input;
    std::string output;
};

// The outputs of `dyx render IN... --out-dir DIR`: each input's name with `suffix` before a ".wav"
// extension (the tool writes WAV whatever it reads), in `folder`. Refuses (usage error) before
// anything is touched: standard input as an input (it has no name to give the output), a suffix
// that is a path, a folder that is a file, two inputs that would write the same output, and an
// output that would land on an input or on one of `otherInputs` (the side-chain, the preset file).
// Every path is looked at once, so the checks cost in proportion to the files.
std::vector<BatchEntry> PlanBatch(const std::vector<std::string>& inputs, const std::string& folder,
                                  const std::string& suffix, const std::vector<NamedPath>& otherInputs = {});

} // namespace dyx
