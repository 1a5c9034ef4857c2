#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dyx::test
{

// A link or an image of a Markdown page: `[text](target)`, `![alt](target)` or `<img src=...>`,
// outside fenced code blocks.
struct MarkdownLink
{
    std::string target; // as written, fragment included
    bool image = false;
    int line = 0;
};
std::vector<MarkdownLink> LinksOf(const std::string& markdown);

// What is wrong with the page's relative links, one line each ("guide.md:12: images/x.png does
// not exist"): a target that names no file or folder, an image that is not a PNG. Links to the
// web, to mail addresses and to anchors of the page itself are not followed.
std::vector<std::string> BrokenLinks(const std::filesystem::path& page);

// The page's fenced blocks marked ```sh runnable, in their order.
struct RunnableBlock
{
    std::string code;
    int line = 0; // of the opening fence
};
std::vector<RunnableBlock> RunnableBlocks(const std::string& markdown);

// The Markdown pages of the documentation: README.md and every .md under doc/.
std::vector<std::filesystem::path> DocumentationPages();

} // namespace dyx::test
