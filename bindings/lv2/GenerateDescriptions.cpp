// Writes the bundle's manifest.ttl, plug-in descriptions and factory presets from the plug-in's
// description (its parameter and preset tables); run by the build, so that the Turtle files always
// match the tables compiled into the binary.
//
// Usage: dyx_lv2_ttl BUNDLE_DIR BINARY_NAME [UI_BINARY_NAME]

#include "bindings/lv2/LV2Description.h"
#include "bindings/lv2shared/LV2PortLayout.h"
#include "framework/PlugFactory.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace
{

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "dyx_lv2_ttl: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: dyx_lv2_ttl BUNDLE_DIR BINARY_NAME [UI_BINARY_NAME]\n");
        return 2;
    }
    const std::string bundle = argv[1];
    const std::unique_ptr<dyx::IPluginBase> description = dyx::MakePlugDescription();
    const dyx::IPluginBase& plugin = *description;
    for (const dyx::LV2Variant variant : {dyx::LV2Variant::kMono, dyx::LV2Variant::kStereo})
    {
        if (!dyx::LV2PortLayout(variant, plugin).SymbolsUnique())
        {
            std::fprintf(stderr, "dyx_lv2_ttl: two ports share a symbol; rename a parameter\n");
            return 1;
        }
    }

    const dyx::LV2DescriptionOptions options{argv[2], "dyx.ttl", argc == 4 ? argv[3] : "", "presets.ttl"};
    return WriteFile(bundle + "/manifest.ttl", dyx::WriteLV2Manifest(plugin, options)) &&
                   WriteFile(bundle + "/" + options.descriptionName,
                             dyx::WriteLV2Descriptions(plugin, options)) &&
                   WriteFile(bundle + "/" + options.presetsName, dyx::WriteLV2Presets(plugin))
               ? 0
               : 1;
}
