#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dyx
{

// What a product says about itself in its hosts' lists and descriptions, in a user's words.
struct ProductText
{
    std::string summary; // what it does and how its controls work, a paragraph
    std::string latency; // when it delays the signal and by how much ("64 while ... is on"); empty: never
};

// A factory preset as a host lists it: its name, what it is for, a name fit for a file or URI, and
// the state chunk that sets it (the bytes the plug-in's own save writes).
struct FactoryPresetRecord
{
    std::string name;
    std::string purpose;
    std::string slug;
    std::vector<std::uint8_t> state;
};

} // namespace dyx
