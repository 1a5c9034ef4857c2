#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace dyx
{

// The needle reading after every block as CSV: where the block started (frame and seconds), the
// reading (the smoothed linear gain the needle shows, 0 in pass-through) and the gain reduction of
// the block's last sample in dB (0 or negative). Numbers read back exactly.
class MeterLog
{
public:
    static constexpr const char* kHeader = "block_start_frame,time_s,reading,gain_reduction_db";

    // Throws a Failure naming `displayName` when `path` cannot be written.
    MeterLog(const std::string& path, const std::string& displayName, int sampleRate);

    void Add(std::int64_t blockStartFrame, double reading, double gainReductionDb);
    // Flushes; throws when the data did not all reach the file.
    void Close();

private:
    std::string mPath;
    std::string mDisplayName;
    int mSampleRate;
    std::ofstream mOut;
};

} // namespace dyx
