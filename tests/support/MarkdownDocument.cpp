/*
 * Scans Markdown line by line with regular expressions and a fence flag, so a link is found only
 * when it lies on one line. LinksOf and RunnableBlocks each toggle that flag at fence lines and
 * count lines from 1. BrokenLinks feeds a page through LinksOf and checks the local targets on
 * disk.
 */
#include "tests/support/MarkdownDocument.h"

#include "tests/support/Process.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace dyx::test
{

namespace fs = std::filesystem;

namespace
{

bool IsFence(const std::string& line)
{
    return line.rfind("```", 0) == 0;
}

bool IsPng(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    char signature[8] = {};
    file.read(signature, sizeof signature);
    // A file shorter than eight bytes, or one that cannot be opened, fails the count before the
    // comparison.
    return file.gcount() == 8 && std::string(signature, 8) == "\x89PNG\r\n\x1a\n";
}

} // namespace

std::vector<MarkdownLink> LinksOf(const std::string& markdown)
{
    static const std::regex link(R"((!?)\[[^\]]*\]\(<?([^)\s>]+)>?(?:\s+"[^"]*")?\))");
    static const std::regex img(R"rx(<img\s[^>]*src="([^"]+)")rx");
    std::vector<MarkdownLink> links;
    std::istringstream lines(markdown);
    bool inFence = false;
    int number = 0;
    for (std::string line; std::getline(lines, line);)
    {
        ++number;
        if (IsFence(line))
            inFence = !inFence;
        // A closing fence has already cleared the flag, so its own line is tested again here to
        // keep it from being scanned.
        if (inFence || IsFence(line))
            continue;
        for (std::sregex_iterator m(line.begin(), line.end(), link), end; m != end; ++m)
            links.push_back({(*m)[2].str(), (*m)[1].length() > 0, number});
        for (std::sregex_iterator m(line.begin(), line.end(), img), end; m != end; ++m)
            links.push_back({(*m)[1].str(), true, number});
    }
    return links;
}

std::vector<std::string> BrokenLinks(const fs::path& page)
{
    std::vector<std::string> problems;
    const std::string text = ReadWholeFile(page.string());
    // An empty page is reported like an unreadable one, since ReadWholeFile returns an empty
    // string for both.
    if (text.empty())
        return {page.string() + ": cannot be read"};
    for (const MarkdownLink& link : LinksOf(text))
    {
        const std::string& target = link.target;
        if (target.empty() || target[0] == '#' || target.find("://") != std::string::npos ||
            target.rfind("mailto:", 0) == 0)
            continue;
        // Without a '#', find gives npos and the whole target is kept; `guide.md#setup` becomes
        // `guide.md`, looked up from the page's folder.
        const fs::path file = page.parent_path() / target.substr(0, target.find('#'));
        const std::string where = page.filename().string() + ":" + std::to_string(link.line) + ": " + target;
        if (!fs::exists(file))
            problems.push_back(where + " does not exist");
        else if (link.image && (file.extension() != ".png" || !IsPng(file)))
            problems.push_back(where + " is not a PNG");
    }
    return problems;
}

std::vector<RunnableBlock> RunnableBlocks(const std::string& markdown)
{
    std::vector<RunnableBlock> blocks;
    std::istringstream lines(markdown);
    bool inFence = false;
    bool runnable = false;
    int number = 0;
    for (std::string line; std::getline(lines, line);)
    {
        ++number;
        if (IsFence(line))
        {
            if (!inFence)
            {
                // The match is exact: a trailing space or a further word leaves the block out.
                runnable = line == "```sh runnable";
                if (runnable)
                    blocks.push_back({"", number});
            }
            inFence = !inFence;
            continue;
        }
        if (inFence && runnable)
            blocks.back().code += line + "\n";
    }
    return blocks;
}

std::vector<fs::path> DocumentationPages()
{
    const fs::path root(DYX_SOURCE_DIR);
    std::vector<fs::path> pages{root / "README.md"};
    for (const auto& entry : fs::recursive_directory_iterator(root / "doc"))
        if (entry.is_regular_file() && entry.path().extension() == ".md")
            pages.push_back(entry.path());
    // Directory iteration has no fixed order; sorting from the second element on keeps README.md
    // first.
    std::sort(pages.begin() + 1, pages.end());
    return pages;
}

} // namespace dyx::test
