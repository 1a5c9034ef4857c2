// The dyx(1) manual page: kept in step with what --help says, with the factory preset table and
// with the tool's version, and free of groff warnings.

#include "plugin/DYXPresets.h"
#include "tests/support/Process.h"
#include "tests/support/ToolRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

// The page is read from the source tree the tests were built from, so an installed copy plays no
// part.
const std::string kPagePath = std::string(DYX_SOURCE_DIR) + "/doc/dyx.1";

// The page as a reader sees its words: roff's escaped minus signs as plain hyphens.
std::string PageText()
{
    std::string page = ReadWholeFile(kPagePath);
    // The search resumes at the erased place, which now holds the hyphen itself, so "\-\-quiet"
    // becomes "--quiet" in two passes.
    for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
        page.erase(at, 1);
    return page;
}

// The options a --help text lists: the first words of its option lines ("-q,--quiet" gives both).
std::vector<std::string> ListedOptions(const std::string& help)
{
    std::vector<std::string> options;
    std::istringstream lines(help);
    bool inOptions = false;
    for (std::string line; std::getline(lines, line);)
    {
        // `rfind` with position 0 tests only the start of the line. A section lasts until the next
        // unindented line, and blank lines do not end it.
        if (line.rfind("Options:", 0) == 0 || line.rfind("OPTIONS:", 0) == 0)
            inOptions = true;
        else if (!line.empty() && line[0] != ' ')
            inOptions = false;
        if (!inOptions)
            continue;
        std::smatch m;
        // Only an indented line whose first word begins with a hyphen counts, which passes over
        // the heading and wrapped description text. From "  -q,--quiet  text" it captures
        // "-q,--quiet", which is then split at the comma.
        static const std::regex optionLine("^\\s+(-[^\\s]+)");
        if (!std::regex_search(line, m, optionLine))
            continue;
        std::istringstream names(m[1].str());
        for (std::string name; std::getline(names, name, ',');)
            options.push_back(name);
    }
    return options;
}

// The commands `dyx --help` lists.
std::vector<std::string> ListedCommands(const std::string& help)
{
    std::vector<std::string> commands;
    std::istringstream lines(help);
    bool inCommands = false;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("Subcommands:", 0) == 0 || line.rfind("SUBCOMMANDS:", 0) == 0)
        {
            inCommands = true;
            // The heading is itself unindented, so without this the check below would switch
            // `inCommands` off again at once.
            continue;
        }
        if (!line.empty() && line[0] != ' ')
            inCommands = false;
        std::smatch m;
        // The name must be lower-case letters followed by white space, so a name with a digit or
        // hyphen is not listed.
        static const std::regex commandLine("^\\s+([a-z]+)\\s");
        if (inCommands && std::regex_search(line, m, commandLine))
            commands.push_back(m[1].str());
    }
    return commands;
}

// Finds `word` only as a whole word. Hyphens count as part of a word, so "-q" is not found inside
// "--quiet", nor "--set" inside "--set-all". Only "-" and "." are escaped for the pattern, so
// `word` must hold no other regex special characters.
bool HasWord(const std::string& text, const std::string& word)
{
    const std::regex pattern("(^|[^A-Za-z0-9-])" + std::regex_replace(word, std::regex("[-.]"), "\\$&") +
                             "($|[^A-Za-z0-9-])");
    return std::regex_search(text, pattern);
}

} // namespace

TEST(ManualPage, EveryCommandAndOptionOfHelpIsDescribed)
{
    if (ToolPath().empty())
        GTEST_SKIP() << "this tree was built without the dyx tool";
    TempFolder folder;
    const std::string page = PageText();
    ASSERT_FALSE(page.empty()) << kPagePath;

    const ToolRun top = RunTool({"--help"}, folder.Path());
    ASSERT_EQ(top.status, 0);
    const std::vector<std::string> commands = ListedCommands(top.out);
    // A floor on the count keeps the loop below from passing on an empty list if the layout of the
    // help text changes.
    ASSERT_GE(commands.size(), 9u) << top.out;
    for (const std::string& option : ListedOptions(top.out))
        EXPECT_TRUE(HasWord(page, option)) << "dyx " << option << " is not in the manual page";
    for (const std::string& command : commands)
    {
        SCOPED_TRACE(command);
        // The closing quote is left out of the search, so the heading may go on after the
        // command's name, with its arguments for example.
        EXPECT_NE(page.find(".SS \"dyx " + command), std::string::npos) << "no section for dyx " << command;
        const ToolRun help = RunTool({command, "--help"}, folder.Path());
        ASSERT_EQ(help.status, 0);
        const std::vector<std::string> options = ListedOptions(help.out);
        EXPECT_FALSE(options.empty()) << help.out;
        // Each option must be described in the command's own section.
        const std::size_t start = page.find(".SS \"dyx " + command);
        // This stops at the next .SS or .SH line. If there is none, `end` is npos and `substr`
        // runs to the end of the page.
        const std::size_t end = page.find("\n.S", start + 1);
        const std::string section = page.substr(start, end - start);
        // The help flags are not demanded in each section; the check of the top-level options
        // covers them for the page as a whole.
        for (const std::string& option : options)
            if (option != "-h" && option != "--help")
            {
                EXPECT_TRUE(HasWord(section, option)) << "dyx " << command << " " << option;
            }
    }
}

TEST(ManualPage, ListsTheFactoryPresetsOfTheTable)
{
    const std::string page = PageText();
    const std::size_t start = page.find(".SH FACTORY PRESETS");
    ASSERT_NE(start, std::string::npos);
    // Only .SH ends this section, so subsections would stay part of it.
    const std::string section = page.substr(start, page.find("\n.SH", start + 1) - start);
    std::string expected;
    for (const FactoryPreset& preset : FactoryPresets())
        expected += ".TP\n.B " + std::string(preset.name) + "\n" + preset.purpose + " (tuned on " +
                    PresetMaterialName(preset.material) + ").\n";
    // Text before the first .TP is free; from there on, the entries must match the table exactly,
    // in its order.
    const std::size_t list = section.find(".TP\n");
    ASSERT_NE(list, std::string::npos);
    // The cut ends just before the newline that precedes the next .SH, so that newline is put back
    // to match the last entry.
    EXPECT_EQ(section.substr(list) + "\n", expected);
}

TEST(ManualPage, NamesTheToolsVersion)
{
    if (ToolPath().empty())
        GTEST_SKIP() << "this tree was built without the dyx tool";
    TempFolder folder;
    const ToolRun version = RunTool({"--version"}, folder.Path());
    ASSERT_EQ(version.status, 0);
    std::string number = version.out;
    // The trailing newline must go, because the number is matched inside a quoted field of the .TH
    // line.
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    EXPECT_NE(PageText().find(".TH DYX 1 \"2026\" \"DYX " + number + "\""), std::string::npos) << number;
}

TEST(ManualPage, GroffFindsNothingToWarnAbout)
{
    if (FindProgram("groff").empty())
        GTEST_SKIP() << "groff is not installed (Debian package groff-base; tools/setup.sh installs it)";
    TempFolder folder;
    // -ww turns on every warning and -z suppresses the formatted output, so anything printed is a
    // complaint.
    const ProgramRun run = RunProgram("groff", {"-ww", "-z", "-man", kPagePath}, folder.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");

    // The same check does catch a fault: an unknown request.
    std::string broken = ReadWholeFile(kPagePath) + ".XY unknown request\n\\fBunclosed\n";
    const std::string path = folder.Path() + "/broken.1";
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before groff reads it.
        std::ofstream(path) << broken;
    }
    const ProgramRun warned = RunProgram("groff", {"-ww", "-z", "-man", path}, folder.Path());
    EXPECT_NE(warned.out + warned.err, "");
}

} // namespace dyx::test
