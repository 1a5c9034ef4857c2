/*
 * Finds a factory preset from typed text and words the errors when that fails. The table is walked
 * once: an exact name returns immediately, while prefix matches are collected and judged only
 * after the whole table has been seen.
 */
#include "app/presets/PresetLookup.h"

#include "app/console/CommandError.h"

#include <cctype>
#include <vector>

namespace dyx
{

namespace
{

std::string Lower(const std::string& text)
{
    std::string lower = text;
    // A plain char can be negative, which tolower does not accept in general, hence the cast to
    // unsigned char.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string Quoted(const std::vector<const FactoryPreset*>& presets)
{
    std::string list;
    for (const FactoryPreset* preset : presets)
        list += (list.empty() ? "\"" : ", \"") + std::string(preset->name) + "\"";
    return list;
}

} // namespace

const FactoryPreset& FindFactoryPreset(const std::string& text)
{
    const std::string wanted = Lower(text);
    std::vector<const FactoryPreset*> fits;
    for (const FactoryPreset& preset : FactoryPresets())
    {
        const std::string name = Lower(preset.name);
        if (name == wanted)
            return preset; // a full name wins even where it is also the start of a longer one
        // An empty text would be a prefix of every name, so it is kept out and ends in the error
        // that lists them all.
        if (!wanted.empty() && name.compare(0, wanted.size(), wanted) == 0)
            fits.push_back(&preset);
    }
    if (fits.size() == 1)
        return *fits.front();
    if (fits.empty())
        throw UsageError("--preset \"" + text + "\": no factory preset has this name; choose one of " +
                         FactoryPresetNameList() + " (see dyx presets)");
    throw UsageError("--preset \"" + text + "\" fits " + Quoted(fits) + "; give more of the name");
}

std::string FactoryPresetNameList()
{
    std::vector<const FactoryPreset*> all;
    for (const FactoryPreset& preset : FactoryPresets())
        all.push_back(&preset);
    return Quoted(all);
}

} // namespace dyx
