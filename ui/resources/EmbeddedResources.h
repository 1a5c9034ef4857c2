#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace dyx
{

// One file compiled into the program, named the way the editor's lookup expects to find it.
struct EmbeddedResource
{
    // The file extension in capitals without the dot: "PNG" or "TTF".
    std::string_view type;
    // The stored name: the file name with its scale suffix, in capitals, between two double-quote
    // characters that belong to the name ("\"BG@2X.PNG\"", eleven characters).
    std::string_view name;
    // 2057 (English, United Kingdom) for every resource.
    std::uint16_t language;
    // The file's bytes exactly as they were when the program was built.
    std::span<const unsigned char> bytes;
};

// Every resource of the program, in a fixed order: the ten editor images, then the font.
std::span<const EmbeddedResource> EmbeddedResources();

} // namespace dyx
