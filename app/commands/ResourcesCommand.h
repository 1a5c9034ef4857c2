#pragma once

#include <ostream>

namespace CLI
{
class App;
}

namespace dyx
{

// Lists the files compiled into the program for the editor: type, stored name, language and length,
// and for each image its pixel size, PNG colour type, whether it has transparency (tRNS), the frame
// count the editor's layout loads it with and the logical size of one frame at the image's scale.
void PrintResourcesTable(std::ostream& out);
void PrintResourcesJson(std::ostream& out);

// `dyx resources [--json]`.
void AddResourcesCommand(CLI::App& app);

} // namespace dyx
