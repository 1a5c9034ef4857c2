#include "app/render/BatchRender.h"

#include "app/audio/AudioReader.h"
#include "app/console/CommandError.h"
#include "app/console/Console.h"
#include "app/render/BatchReporter.h"
#include "app/render/CommitQueue.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

namespace dyx
{

namespace
{

// Renders one file into its temporary output and hands that to `commits`, which completes the
// outcome once the file is in place: the thread goes on to the next file meanwhile.
void RenderOne(const RenderRequest& settings, std::size_t index, bool quiet, BatchReporter& reporter,
               CommitQueue& commits, BatchOutcome& outcome)
{
    RenderRequest request = settings;
    request.input = outcome.entry.input;
    request.output = outcome.entry.output;
    std::ostringstream out, err;
    Console console(out, err, quiet, false);
    console.SetProgressListener(
        [&reporter, index](std::int64_t done, std::int64_t total) {
            reporter.FileProgress(index,
                                  total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.);
        });
    FinishedRender finished;
    try
    {
        finished = RenderToTemporaryFiles(request, console);
    }
    catch (const std::exception& e)
    {
        outcome.error = e.what();
    }
    reporter.Messages(err.str());
    // A failed file is finished too: the bar still reaches the end.
    reporter.FileProgress(index, 1.);
    if (!outcome.error.empty())
    {
        reporter.Error(outcome.error);
        return;
    }
    outcome.result = finished.result;
    commits.Add(std::move(finished.outputs),
                [&outcome, &reporter](const std::string& error)
                {
                    outcome.succeeded = error.empty();
                    outcome.error = error;
                    if (!error.empty())
                        reporter.Error(error);
                });
}

std::string Decibels(double value)
{
    char text[32];
    // Adding zero turns -0.0 into +0.0, so that no reduction never reads "-0.0 dB".
    std::snprintf(text, sizeof text, "%.1f dB", value + 0.);
    return text;
}

} // namespace

std::vector<double> BatchWeights(const std::vector<BatchEntry>& entries,
                                 const std::function<void(std::size_t done)>& progress)
{
    std::vector<double> weights;
    std::vector<std::size_t> unknown;
    double known = 0.;
    for (const BatchEntry& entry : entries)
    {
        if (progress)
            progress(weights.size());
        // Only a regular file is looked into beforehand: a FIFO or device gives its data once.
        std::error_code error;
        if (!std::filesystem::is_regular_file(entry.input, error))
        {
            unknown.push_back(weights.size());
            weights.push_back(0.);
            continue;
        }
        // A file that cannot be read fails at once and costs next to nothing; an empty one still
        // counts a little, so that a batch of them moves too.
        double frames = 0.;
        try
        {
            frames = static_cast<double>(AudioReader(entry.input, "IN").Frames());
        }
        catch (const std::exception&)
        {
        }
        weights.push_back(std::max(frames, 1.));
        known += weights.back();
    }
    // What cannot be looked into counts as an average file.
    const std::size_t knownCount = weights.size() - unknown.size();
    for (std::size_t i : unknown)
        weights[i] = knownCount > 0 ? known / static_cast<double>(knownCount) : 1.;
    return weights;
}

std::vector<BatchOutcome> RenderBatch(const RenderRequest& settings, const std::vector<BatchEntry>& entries,
                                      int jobs, bool quiet, BatchReporter& reporter)
{
    std::vector<BatchOutcome> outcomes(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        outcomes[i].entry = entries[i];
    {
        CommitQueue commits;
        std::atomic<std::size_t> next{0};
        const auto work = [&]
        {
            for (std::size_t i = next++; i < entries.size(); i = next++)
                RenderOne(settings, i, quiet, reporter, commits, outcomes[i]);
        };
        const std::size_t threads =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), entries.size());
        std::vector<std::thread> workers;
        // The calling thread is one of the workers.
        for (std::size_t t = 1; t < threads; ++t)
            workers.emplace_back(work);
        work();
        for (std::thread& worker : workers)
            worker.join();
        commits.Finish();
    }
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
        if (r.announcedFrames >= 0)
            result =
                "short: " + std::to_string(r.frames) + " of " + std::to_string(r.announcedFrames) + " frames";
        if (r.clippedSamples > 0)
            result += ", " + std::to_string(r.clippedSamples) + " samples clipped";
        rows.push_back({outcome.entry.input, duration, Decibels(r.peakGainReductionDb),
                        Decibels(r.averageGainReductionDb), result});
    }
    return rows;
}

} // namespace dyx
