// A binding reaches the plug-in only through the framework's face (IPlugInstance and its bases,
// the factories of PlugFactory.h): no file in bindings/ includes a plug-in header, so that the
// product's facts (the enable switch, the meter, the presets, the text) reach hosts one way.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

TEST(BindingsFace, NoBindingIncludesAPluginHeader)
{
    const fs::path root = DYX_SOURCE_DIR;
    const std::regex pluginInclude(R"(^\s*#\s*include\s*"plugin/)");
    std::vector<std::string> offenders;
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / "bindings"))
    {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line))
        {
            if (std::regex_search(line, pluginInclude))
                offenders.push_back(fs::relative(entry.path(), root).generic_string() + ": " + line);
        }
    }
    EXPECT_GT(files, 10) << "the bindings were not found under " << root;
    EXPECT_EQ(offenders, std::vector<std::string>{});
}

} // namespace
