#pragma once

namespace dyx
{

// The size of the effect's view in the host's window, in pixels.
struct AAXViewSize
{
    int width = 0;
    int height = 0;
};

} // namespace dyx
