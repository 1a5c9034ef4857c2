// The documentation a user reads: every page's links lead somewhere and every picture is one.

#include "dsp/HalfbandFir.h"
#include "tests/support/MarkdownDocument.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

// Holds the written documentation to the source tree and tests the small Markdown readers that
// this depends on. Some tests walk the real pages, checking links, images, latency figures and
// host screenshots. Others feed LinksOf and RunnableBlocks a short page whose right answer is
// known, so a reader that misses links is caught there instead of making the page checks pass
// quietly.
TEST(DocumentationLinks, EveryRelativeLinkAndImageNamesAnExistingFileAndEveryImageIsAPng)
{
    const std::vector<std::filesystem::path> pages = DocumentationPages();
    ASSERT_GE(pages.size(), 2u) << "README.md and doc/ hold no pages";
    for (const std::filesystem::path& page : pages)
        for (const std::string& problem : BrokenLinks(page))
            ADD_FAILURE() << problem;
}

// The pages give Oversampling's latency as a figure in words; it must be the one the half-band
// filters make, so that a change of the filters cannot leave the pages behind.
TEST(DocumentationLinks, EveryLatencyFigureIsTheOversamplingLatency)
{
    std::vector<std::filesystem::path> pages = DocumentationPages();
    // The manual page is added to the list by its path, so its figures are held to the same
    // constant.
    pages.push_back(std::filesystem::path(DYX_SOURCE_DIR) / "doc" / "dyx.1");
    // The number is captured alone: "64 samples" yields 64 for the comparison.
    const std::regex figure(R"(\b([0-9]+) (samples|spl)\b)");
    // Only lines with one of these words are checked, so sample counts about other matters are
    // left alone. The reverse also holds: a latency figure on a line without any of them is not
    // seen.
    const std::regex aboutLatency(R"(latency|Oversampling|\blate\b)");
    int figures = 0;
    for (const std::filesystem::path& page : pages)
    {
        std::istringstream lines(ReadWholeFile(page.string()));
        int number = 0;
        for (std::string line; std::getline(lines, line);)
        {
            ++number;
            if (!std::regex_search(line, aboutLatency))
                continue;
            // The match iterators point into line, which stays unchanged until the inner loop
            // ends. A default-constructed iterator marks the end.
            for (auto match = std::sregex_iterator(line.begin(), line.end(), figure);
                 match != std::sregex_iterator(); ++match)
            {
                ++figures;
                EXPECT_EQ(std::stoi((*match)[1].str()), kOversamplingLatency)
                    << page << ":" << number << ": " << line;
            }
        }
    }
    // Keeps the test from passing on nothing: if rewording hid the figures from the patterns, the
    // loop would find no mismatch.
    EXPECT_GE(figures, 3) << "the pages no longer give the latency as a figure";
}

// The reader of the link check: what it finds, and what it must not take for a link.
TEST(DocumentationLinks, FindsLinksAndImagesButNotInsideCode)
{
    const std::string page = "See [the guide](doc/guide.md#controls) and ![panel](images/panel.png).\n"
                             "<img alt=\"x\" src=\"images/hosts/jalv-dyx.png\">\n"
                             "```sh\n"
                             "echo [not](a-link.md)\n"
                             "```\n"
                             "[web](https://example.org) [mail](mailto:a@b.c) [here](#top)\n";
    const std::vector<MarkdownLink> links = LinksOf(page);
    std::vector<std::string> targets;
    // Folds kind, target and line into one text, such as "image images/panel.png@1", so a single
    // comparison covers all three and the order as well.
    for (const MarkdownLink& link : links)
        targets.push_back(std::string(link.image ? "image " : "link ") + link.target + "@" +
                          std::to_string(link.line));
    EXPECT_EQ(targets,
              (std::vector<std::string>{"link doc/guide.md#controls@1", "image images/panel.png@1",
                                        "image images/hosts/jalv-dyx.png@2", "link https://example.org@6",
                                        "link mailto:a@b.c@6", "link #top@6"}));
}

// Only fences marked runnable count; the plain sh block between the two must be passed over.
TEST(DocumentationLinks, RunnableBlocksAreTheMarkedOnesInOrder)
{
    const std::string page = "```sh runnable\ndyx demo a\n```\n"
                             "```sh\njalv.gtk3 x\n```\n"
                             "text\n"
                             "```sh runnable\ndyx presets\ndyx params\n```\n";
    const std::vector<RunnableBlock> blocks = RunnableBlocks(page);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].code, "dyx demo a\n");
    EXPECT_EQ(blocks[0].line, 1);
    EXPECT_EQ(blocks[1].code, "dyx presets\ndyx params\n");
    EXPECT_EQ(blocks[1].line, 8);
}

// The guide links the hosts' screenshots by the names the screenshot script gives them.
TEST(DocumentationLinks, TheHostGuideShowsEveryHostScreenshot)
{
    // Collects images only, so a screenshot that is merely linked does not count as shown.
    std::vector<std::string> shown;
    for (const MarkdownLink& link : LinksOf(ReadWholeFile(std::string(DYX_SOURCE_DIR) + "/doc/hosts.md")))
        if (link.image)
            shown.push_back(link.target);
    // Each name must appear with its path relative to doc/. Further images in the guide are
    // allowed.
    for (const char* name :
         {"ardour-plugin-selector.png", "ardour-dyx-window.png", "ardour-presets.png",
          "ardour-generic-controls.png", "ardour-pin-connections.png", "ardour-mixer-strip.png",
          "audacity-effect-dialog.png", "audacity-presets.png", "jalv-dyx.png"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), std::string("images/hosts/") + name), shown.end())
            << name;
}

} // namespace

} // namespace dyx::test
