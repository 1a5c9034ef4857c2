// The folders are layers: a file includes only from its own folder and from folders below it, and
// no binding includes another. This test reads every product source's includes against the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct Layer
{
    const char* folder; // relative to the repository root
    int rank;           // folders of one rank are siblings and never include each other
};

// Bottom first. The same table as the README's layout section and the CMake link dependencies.
constexpr Layer kLayers[] = {
    {"dsp", 0},          {"framework", 1},          {"framework/aax", 2},
    {"plugin", 3},       {"ui/resources", 4},       {"ui/graphics", 5},
    {"ui", 6},           {"bindings/lv2shared", 7}, {"bindings/aax", 8},
    {"bindings/lv2", 8}, {"bindings/lv2ui", 8},     {"app", 9},
};

// Rooms of the tool: folders inside its layer, which the tool's other folders include and which
// include them, as one layer does.
constexpr const char* kToolRooms[] = {"app/curves"};

std::optional<Layer> LayerOfFolder(const std::string& folder)
{
    for (const char* room : kToolRooms)
    {
        if (folder == room)
            return LayerOfFolder("app");
    }
    for (const Layer& layer : kLayers)
    {
        if (folder == layer.folder)
            return layer;
    }
    return std::nullopt;
}

// The folder of a path relative to the root ("ui/graphics/IRECT.h" -> "ui/graphics").
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Whether a file in folder `from` may include a file in folder `to`.
bool IncludeAllowed(const std::string& from, const std::string& to)
{
    if (from == to)
        return true;
    const std::optional<Layer> a = LayerOfFolder(from);
    const std::optional<Layer> b = LayerOfFolder(to);
    if (!a || !b)
        return false;
    const bool bothInTheTool = std::string(a->folder) == "app" && std::string(b->folder) == "app";
    return b->rank < a->rank || bothInTheTool;
}

TEST(Layering, TheTableAllowsDownwardIncludesOnly)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] = {
        {"plugin", "dsp", true},
        {"plugin", "framework/aax", true},
        {"ui", "ui/graphics", true},
        {"bindings/lv2ui", "bindings/lv2shared", true},
        {"app", "bindings/aax", true},
        {"bindings/lv2", "bindings/lv2", true},
        {"dsp", "framework", false},               // upward
        {"framework", "framework/aax", false},     // upward within the framework
        {"ui/graphics", "ui", false},              // the generic core never knows DYX's editor
        {"bindings/lv2", "bindings/aax", false},   // across bindings
        {"bindings/lv2ui", "bindings/lv2", false}, // across bindings
        {"plugin", "nowhere", false},              // a folder outside the table
        {"app/curves", "app", true},               // rooms of the tool, both ways
        {"app", "app/curves", true},
        {"ui", "app/curves", false}, // a room is as high as the tool
    };
    for (const Case& c : cases)
        EXPECT_EQ(IncludeAllowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

TEST(Layering, EveryProductIncludeRunsDownward)
{
    const fs::path root = DYX_SOURCE_DIR;
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<std::string> violations;
    int filesRead = 0;
    for (const char* top : {"dsp", "framework", "plugin", "ui", "bindings", "app"})
    {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top))
        {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
                continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            const std::string from = FolderOf(file);
            if (!LayerOfFolder(from))
            {
                violations.push_back(file + " lies in a folder the layer table does not name");
                continue;
            }
            ++filesRead;
            std::ifstream in(entry.path());
            std::string line;
            std::smatch match;
            while (std::getline(in, line))
            {
                if (!std::regex_search(line, match, include))
                    continue;
                const std::string target = match[1].str();
                // Includes relative to the file's own folder stay in it.
                const std::string to = target.find('/') == std::string::npos ? from : FolderOf(target);
                if (!IncludeAllowed(from, to))
                    violations.push_back(file + " includes \"" + target + "\"");
            }
        }
    }
    EXPECT_GT(filesRead, 100);
    EXPECT_TRUE(violations.empty()) << [&]
    {
        std::string all;
        for (const std::string& v : violations)
            all += v + "\n";
        return all;
    }();
}

} // namespace
