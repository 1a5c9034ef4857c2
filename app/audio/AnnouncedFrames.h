#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dyx
{

// The frames a WAV or RF64 file's header announces: its data chunk's size over the size of a frame.
// The library trims what it reports to what the file holds, so a header that promises more than
// the file has would otherwise go unnoticed. Nothing for any other kind of file, for a header
// that says its length is unknown, or when the header cannot be read.
std::optional<std::int64_t> AnnouncedWavFrames(const std::string& path);

} // namespace dyx
