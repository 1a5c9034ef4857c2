/*
 * Builds one row per embedded resource and prints the rows as a table or as a JSON array. Rows()
 * reads the PNG details of each image and asks UseOf() which layout image resolves to it. Both
 * printers call Rows() afresh, so they work from the same facts and share no stored state. A
 * resource that is not a PNG gets dashes in the image columns of the table and nulls in the JSON.
 */
#include "app/commands/ResourcesCommand.h"

#include "app/console/TextTable.h"
#include "ui/resources/EditorImages.h"
#include "ui/resources/EmbeddedResources.h"
#include "ui/resources/PngInfo.h"
#include "ui/resources/ResourceLookup.h"

#include <CLI/CLI.hpp>

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dyx
{

namespace
{

// The image the layout asks for that the lookup resolves to this resource, with the scale it was
// found at; an image asked for by no one has no frames.
struct ResourceUse
{
    int frames = 0;
    int scale = 1;
};

// Runs the layout's images through the lookup until one lands on this resource. Comparing data
// addresses instead of names ties the match to the very bytes the lookup returned. If several
// images resolve to one resource, the first in EditorImages() gives the frame count.
std::optional<ResourceUse> UseOf(const EmbeddedResource& resource)
{
    for (const EditorImage& image : EditorImages())
    {
        // Every image is stored at twice the logical size, so the lookup at target scale 2 reaches it first.
        const std::optional<LocatedResource> found = LocateImage(image.name, 2);
        // A hit that came from a file is not the embedded copy, so it does not count as a use.
        if (found && !found->fromFile && found->embedded.data() == resource.bytes.data())
            return ResourceUse{image.frames, found->scale};
    }
    return std::nullopt;
}

struct ResourceRow
{
    // Borrowed from the EmbeddedResources() list, whose elements must outlive the row.
    const EmbeddedResource* resource;
    std::optional<PngInfo> png;
    std::optional<ResourceUse> use;
    // Computed only when both png and use are set; otherwise it stays value-initialised and the
    // table shows a dash.
    LogicalSize frame;
};

std::vector<ResourceRow> Rows()
{
    std::vector<ResourceRow> rows;
    for (const EmbeddedResource& resource : EmbeddedResources())
    {
        ResourceRow row{&resource, std::nullopt, std::nullopt, {}};
        if (resource.type == "PNG")
        {
            row.png = ReadPngInfo(resource.bytes);
            row.use = UseOf(resource);
            if (row.png && row.use)
                row.frame =
                    LogicalFrameSize(static_cast<int>(row.png->width), static_cast<int>(row.png->height),
                                     row.use->frames, row.use->scale);
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

void PrintResourcesTable(std::ostream& out)
{
    std::vector<std::vector<std::string>> table = {
        {"type", "name", "language", "bytes", "width", "height", "colour type", "tRNS", "frames", "frame"}};
    for (const ResourceRow& row : Rows())
    {
        std::vector<std::string> line = {std::string(row.resource->type), std::string(row.resource->name),
                                         std::to_string(row.resource->language),
                                         std::to_string(row.resource->bytes.size())};
        // Both branches add six cells, which with the four above match the ten headings.
        if (row.png)
        {
            line.push_back(std::to_string(row.png->width));
            line.push_back(std::to_string(row.png->height));
            line.push_back(std::to_string(row.png->colorType));
            line.push_back(row.png->hasTrns ? "yes" : "no");
            line.push_back(row.use ? std::to_string(row.use->frames) : "-");
            line.push_back(
                row.use ? std::to_string(row.frame.width) + " x " + std::to_string(row.frame.height) : "-");
        }
        else
            line.insert(line.end(), 6, "-");
        table.push_back(std::move(line));
    }
    PrintTable(table, out);
}

void PrintResourcesJson(std::ostream& out)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ResourceRow& row : Rows())
    {
        nlohmann::ordered_json entry;
        entry["type"] = row.resource->type;
        entry["name"] = row.resource->name;
        entry["language"] = row.resource->language;
        entry["bytes"] = row.resource->bytes.size();
        // A default-constructed json value is null, so each key is present in every entry,
        // whatever the resource is.
        const nlohmann::ordered_json none;
        entry["width"] = row.png ? nlohmann::ordered_json(row.png->width) : none;
        entry["height"] = row.png ? nlohmann::ordered_json(row.png->height) : none;
        entry["colorType"] = row.png ? nlohmann::ordered_json(row.png->colorType) : none;
        entry["trns"] = row.png ? nlohmann::ordered_json(row.png->hasTrns) : none;
        entry["frames"] = row.use ? nlohmann::ordered_json(row.use->frames) : none;
        entry["frameWidth"] = row.use ? nlohmann::ordered_json(row.frame.width) : none;
        entry["frameHeight"] = row.use ? nlohmann::ordered_json(row.frame.height) : none;
        list.push_back(entry);
    }
    out << list.dump(2) << '\n';
}

void AddResourcesCommand(CLI::App& app)
{
    // The callback runs during parsing, after this function has returned, so the flag lives on the
    // heap and the callback's copy of the pointer keeps it alive.
    auto json = std::make_shared<bool>(false);
    CLI::App* command =
        app.add_subcommand("resources", "List the images and font compiled in for the editor");
    command->add_flag("--json", *json, "Print a JSON array instead of a table");
    command->callback(
        [json]
        {
            if (*json)
                PrintResourcesJson(std::cout);
            else
                PrintResourcesTable(std::cout);
        });
}

} // namespace dyx
