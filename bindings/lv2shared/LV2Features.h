#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

namespace dyx
{

// The data of the host's feature named `uri`, or nullptr when the host does not offer it.
inline const void* FindLV2Feature(const LV2_Feature* const* features, const char* uri)
{
    for (const LV2_Feature* const* f = features; f && *f; ++f)
    {
        if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0)
            return (*f)->data;
    }
    return nullptr;
}

} // namespace dyx
