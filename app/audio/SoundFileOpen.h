#pragma once

#include <string>

typedef struct sf_private_tag SNDFILE;
struct SF_INFO;

namespace dyx
{

// Opens `path` with libsndfile (`mode` is SFM_READ or SFM_WRITE). On failure returns null and sets
// `error` to the library's reason. A failed open has no handle to ask, and the library keeps that
// reason in one place for the whole process: opens are taken one at a time, so that the reason
// read is this open's and never that of another file of a batch failing at the same moment.
SNDFILE* OpenSoundFile(const std::string& path, int mode, SF_INFO& info, std::string& error);

} // namespace dyx
