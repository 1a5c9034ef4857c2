#pragma once

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dyx::lv2host
{

// The part of an LV2 host the tests and the speed harness share: a lilv world, the plug-ins it
// found, and URID mapping numbered from 1 in order of first use, as hosts hand URIDs out.
class LV2Host
{
public:
    // `lv2Path` null: the world searches the system's LV2_PATH; otherwise only that path (an
    // empty one finds nothing, never some other installed copy).
    explicit LV2Host(const char* lv2Path = nullptr);
    ~LV2Host();
    LV2Host(const LV2Host&) = delete;
    LV2Host& operator=(const LV2Host&) = delete;

    LilvWorld* World() const { return mWorld; }
    // nullptr when the world has no plug-in with that URI.
    const LilvPlugin* Plugin(const char* uri) const;

    LV2_URID Map(const char* uri);
    const char* Unmap(LV2_URID urid) const;
    LV2_URID_Map* MapFeature() { return &mMap; }
    LV2_URID_Unmap* UnmapFeature() { return &mUnmap; }

private:
    LilvWorld* mWorld = nullptr;
    std::map<std::string, LV2_URID> mIds;
    std::vector<std::string> mURIs; // URID i + 1 is mURIs[i]
    LV2_URID_Map mMap;
    LV2_URID_Unmap mUnmap;
};

// What a host needs to know of one port to connect it.
struct LV2PortInfo
{
    enum class Kind
    {
        kAudio,
        kControl,
        kAtom,
        kCV,
        kOther,
    };

    std::uint32_t index = 0;
    Kind kind = Kind::kOther;
    bool isInput = false;
    bool isSideChain = false; // lv2:isSideChain (audio ports)
    std::string symbol;
    float defaultValue = 0.f; // control ports; 0 when the plug-in gives none
};

// The plug-in's ports in index order.
std::vector<LV2PortInfo> PortsOf(LilvWorld* world, const LilvPlugin* plugin);

} // namespace dyx::lv2host
