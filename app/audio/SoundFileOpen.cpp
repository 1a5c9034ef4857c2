/*
 * Runs libsndfile's open and the lookup of its error text under one process-wide lock, leaving
 * `error` untouched on success.
 */
#include "app/audio/SoundFileOpen.h"

#include <sndfile.h>

#include <mutex>

namespace dyx
{

SNDFILE* OpenSoundFile(const std::string& path, int mode, SF_INFO& info, std::string& error)
{
    static std::mutex opening;
    const std::lock_guard lock(opening);
    SNDFILE* file = sf_open(path.c_str(), mode, &info);
    if (!file)
        error = sf_strerror(nullptr);
    return file;
}

} // namespace dyx
