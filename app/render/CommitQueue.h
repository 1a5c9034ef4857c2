#pragma once

#include "app/audio/OutputFile.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dyx
{

// Puts finished outputs in place on a thread of its own, in the order they are added, each
// through CommitOutputs (synced to the disk, then moved into place). A batch's renders hand their
// files over and go on with the next one while the disk catches up: the wait for the disk overlaps
// the other renders instead of stopping the render that made the file.
class CommitQueue
{
public:
    // Hears how one hand-over ended: an empty text when its files are in place, else why not.
    using Done = std::function<void(const std::string& error)>;

    CommitQueue();
    // Waits until every file added is in place (or has failed).
    ~CommitQueue();
    CommitQueue(const CommitQueue&) = delete;
    CommitQueue& operator=(const CommitQueue&) = delete;

    // Files that belong together are committed together; `done` is called on the queue's thread.
    void Add(std::vector<std::unique_ptr<OutputFile>> files, Done done);
    // Returns when every file added so far is in place (or has failed); no Add after this.
    void Finish();

private:
    struct Entry
    {
        std::vector<std::unique_ptr<OutputFile>> files;
        Done done;
    };
    void Run();

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<Entry> mEntries;
    bool mFinishing = false;
    std::thread mThread;
};

} // namespace dyx
