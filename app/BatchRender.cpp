/*
 * Renders a list of files on a small pool of threads and turns the outcomes into table rows. The
 * threads draw indices from a shared atomic counter, and each index leads to one RenderOne call,
 * which catches the file's error and stores it in its outcome. What they have to show goes through
 * the one BatchReporter they share.
 */
#include "app/BatchRender.h"

#include "app/BatchReporter.h"
#include "app/CommandError.h"
#include "app/Console.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sstream>
#include <thread>

namespace dyx
{

namespace
{

BatchOutcome RenderOne(const RenderRequest& settings, const BatchEntry& entry, std::size_t index, bool quiet,
                       BatchReporter& reporter)
{
    BatchOutcome outcome;
    outcome.entry = entry;
    RenderRequest request = settings;
    request.input = entry.input;
    request.output = entry.output;
    // Each file prints into streams of its own, so threads never mix their text. What went to err
    // is handed to the reporter in one piece after the render; what went to out is dropped.
    std::ostringstream out, err;
    Console console(out, err, quiet, false);
    console.SetProgressListener(
        [&reporter, index](std::int64_t done, std::int64_t total)
        { reporter.FileProgress(index, total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.); });
    try
    {
        outcome.result = RenderFile(request, console);
        outcome.succeeded = true;
    }
    catch (const std::exception& e)
    {
        // An exception leaving a thread's function would end the whole process; kept as text, it
        // lets the remaining files go on.
        outcome.error = e.what();
    }
    reporter.Messages(err.str());
    if (!outcome.succeeded)
        reporter.Error(outcome.error);
    // A failed file is finished too: the bar still reaches the end.
    reporter.FileProgress(index, 1.);
    return outcome;
}

std::string Decibels(double value)
{
    char text[32];
    // Adding zero turns -0.0 into +0.0, so that no reduction never reads "-0.0 dB".
    std::snprintf(text, sizeof text, "%.1f dB", value + 0.);
    return text;
}

} // namespace

std::vector<BatchOutcome> RenderBatch(const RenderRequest& settings, const std::vector<BatchEntry>& entries,
                                      int jobs, bool quiet, BatchReporter& reporter)
{
    std::vector<BatchOutcome> outcomes(entries.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&]
    {
        // Fetching and advancing is one atomic step, so no two threads get the same index. The
        // outcomes vector has its full size beforehand and each thread writes only the elements it
        // drew, which is why no lock is needed.
        for (std::size_t i = next++; i < entries.size(); i = next++)
            outcomes[i] = RenderOne(settings, entries[i], i, quiet, reporter);
    };
    // Fewer than one job counts as one, and 8 jobs for 3 files make 3 threads, two of them started
    // here. An empty batch starts none, and the call to work returns at once.
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), entries.size());
    std::vector<std::thread> workers;
    // The calling thread is one of the workers.
    for (std::size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    // Joining comes before Finish so that no thread can draw the bar again after it is wiped, and
    // so that the outcomes are complete.
    for (std::thread& worker : workers)
        worker.join();
    reporter.Finish();
    return outcomes;
}

std::vector<std::vector<std::string>> BatchSummaryRows(const std::vector<BatchOutcome>& outcomes)
{
    std::vector<std::vector<std::string>> rows{{"file", "duration", "peak GR", "average GR", "result"}};
    for (const BatchOutcome& outcome : outcomes)
    {
        if (!outcome.succeeded)
        {
            rows.push_back({outcome.entry.input, "-", "-", "-", "failed: " + outcome.error});
            continue;
        }
        const RenderResult& r = outcome.result;
        char duration[32];
        std::snprintf(duration, sizeof duration, "%.2f s", static_cast<double>(r.frames) / r.sampleRate);
        std::string result = "ok";
        // Clipping is noted but does not make the file a failure.
        if (r.clippedSamples > 0)
            result += ", " + std::to_string(r.clippedSamples) + " samples clipped";
        rows.push_back({outcome.entry.input, duration, Decibels(r.peakGainReductionDb),
                        Decibels(r.averageGainReductionDb), result});
    }
    return rows;
}

} // namespace dyx
