/*
 * A single worker thread takes entries from a queue in the order they were added, commits each
 * entry's files as one group and reports the outcome through its callback. The mutex guards the
 * queue and the finishing flag, and it is released while the disk is at work, so Add does not wait
 * for a commit.
 */
#include "app/render/CommitQueue.h"

#include <exception>

namespace dyx
{

CommitQueue::CommitQueue() : mThread([this] { Run(); }) {}

CommitQueue::~CommitQueue()
{
    Finish();
}

void CommitQueue::Add(std::vector<std::unique_ptr<OutputFile>> files, Done done)
{
    {
        const std::lock_guard lock(mMutex);
        mEntries.push_back({std::move(files), std::move(done)});
    }
    mWake.notify_one();
}

void CommitQueue::Finish()
{
    {
        const std::lock_guard lock(mMutex);
        mFinishing = true;
    }
    mWake.notify_one();
    // The destructor calls Finish again after an explicit call; by then the thread is no longer
    // joinable.
    if (mThread.joinable())
        mThread.join();
}

void CommitQueue::Run()
{
    for (;;)
    {
        Entry entry;
        {
            std::unique_lock lock(mMutex);
            mWake.wait(lock, [this] { return mFinishing || !mEntries.empty(); });
            // An empty queue here means finishing was asked for; entries still waiting are
            // committed first.
            if (mEntries.empty())
                return;
            entry = std::move(mEntries.front());
            mEntries.pop_front();
        }
        std::string error;
        try
        {
            std::vector<OutputFile*> files;
            for (const auto& file : entry.files)
                files.push_back(file.get());
            CommitOutputs(files);
        }
        catch (const std::exception& e)
        {
            error = e.what();
        }
        // Files that did not make it are removed here, before anyone hears of the failure.
        entry.files.clear();
        entry.done(error);
    }
}

} // namespace dyx
