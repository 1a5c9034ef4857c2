// The folders are layers: a file includes only from its own folder and from the layers that
// folder uses, directly or through them, and no binding includes another. This test reads the layer
// table CMake builds the libraries from, and every product source's includes against it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// cmake/layers.txt: per row a folder (relative to the repository root), its library and the
// folders it uses; `#` starts a comment.
class LayerTable
{
public:
    explicit LayerTable(const fs::path& path)
    {
        std::ifstream in(path);
        std::string row;
        while (std::getline(in, row))
        {
            std::istringstream fields(row.substr(0, row.find('#')));
            std::string folder, library;
            if (!(fields >> folder >> library))
                continue;
            std::set<std::string>& reach = mReach[folder];
            // A row uses only rows before it, whose reach is complete already.
            for (std::string used; fields >> used;)
            {
                reach.insert(used);
                const auto below = mReach.find(used);
                if (below != mReach.end())
                    reach.insert(below->second.begin(), below->second.end());
            }
        }
    }

    bool Empty() const { return mReach.empty(); }
    // The top-level folders that hold the layers ("ui" for "ui/graphics").
    std::set<std::string> Tops() const
    {
        std::set<std::string> tops;
        for (const auto& layer : mReach)
            tops.insert(layer.first.substr(0, layer.first.find('/')));
        return tops;
    }
    bool Names(const std::string& folder) const { return mReach.count(folder) > 0; }

    // Whether a file in folder `from` may include a file in folder `to`.
    bool IncludeAllowed(const std::string& from, const std::string& to) const
    {
        const auto layer = mReach.find(from);
        return layer != mReach.end() && Names(to) && (from == to || layer->second.count(to) > 0);
    }

private:
    std::map<std::string, std::set<std::string>> mReach; // folder -> every layer it uses
};

const LayerTable& Layers()
{
    static const LayerTable table(DYX_LAYER_TABLE);
    return table;
}

// The folder of a path relative to the root ("ui/graphics/IRECT.h" -> "ui/graphics").
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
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
        {"app/render", "bindings/aax", true},
        {"app/commands", "app/render", true},
        {"app/audio", "app/plots", false},      // rooms of the tool's one level
        {"app/console", "app/commands", false}, // upward within the tool
        {"bindings/lv2", "bindings/lv2", true},
        {"dsp", "framework", false},               // upward
        {"framework", "framework/aax", false},     // upward within the framework
        {"ui/graphics", "ui", false},              // the generic core never knows DYX's editor
        {"bindings/lv2", "bindings/aax", false},   // across bindings
        {"bindings/lv2ui", "bindings/lv2", false}, // across bindings
        {"plugin", "nowhere", false},              // a folder outside the table
        {"app/curves", "app/render", true},        // a room of the tool on the rooms below it
        {"app/render", "app/curves", false},       // and never the other way
        {"app", "app/curves", true},               // the tool's entry registers its command
    };
    ASSERT_FALSE(Layers().Empty()) << DYX_LAYER_TABLE;
    for (const Case& c : cases)
        EXPECT_EQ(Layers().IncludeAllowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

TEST(Layering, EveryProductIncludeRunsDownward)
{
    const fs::path root = DYX_SOURCE_DIR;
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<std::string> violations;
    int filesRead = 0;
    for (const std::string& top : Layers().Tops())
    {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top))
        {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
                continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            const std::string from = FolderOf(file);
            if (!Layers().Names(from))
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
                if (!Layers().IncludeAllowed(from, to))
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
