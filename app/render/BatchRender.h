#pragma once

#include "app/render/BatchPlan.h"
#include "app/render/RenderJob.h"

#include <functional>
#include <string>
#include <vector>

namespace dyx
{

class BatchReporter;

// How one file of a batch ended.
struct BatchOutcome
{
    BatchEntry entry;
    bool succeeded = false;
    RenderResult result; // when it succeeded
    std::string error;   // when it failed
};

// How much of the batch's work each entry is, for its progress bar: the input's frames, as its
// header announces them.
// `progress` hears how many of the inputs have been looked into, after each.
std::vector<double> BatchWeights(const std::vector<BatchEntry>& entries,
                                 const std::function<void(std::size_t done)>& progress = {});

// Renders every entry with the same settings (`settings` with each entry's input and output), on
// up to `jobs` threads, each with a plug-in instance of its own; one more thread puts the finished
// files in place (synced to the disk first) while the renders go on. A file that fails leaves no
// output and stops no other. Outcomes come back in the entries' order.
std::vector<BatchOutcome> RenderBatch(const RenderRequest& settings, const std::vector<BatchEntry>& entries,
                                      int jobs, bool quiet, BatchReporter& reporter);

// The summary table, a header row and a row per file: file, duration, gain reduction peak and
// average, result.
std::vector<std::vector<std::string>> BatchSummaryRows(const std::vector<BatchOutcome>& outcomes);

} // namespace dyx
