#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dyx
{

// The whole-number scale at which images are looked for on a screen of the given scale (dots per
// inch / 96): rounded up, so 1.0 gives 1, 1.25 gives 2 and 2.5 gives 3. A scale that is not a positive
// number gives 1; very large scales are limited to 16.
int TargetScaleForScreen(double screenScale);

// The scales tried for target scale t, in order: t, then 3 and downward to 1, skipping t
// (1 -> 1, 3, 2; 2 -> 2, 3, 1; 3 -> 3, 2, 1). A t below 1 is not a scale and is left out.
std::vector<int> ImageScaleOrder(int targetScale);

// The name tried at one scale: the name itself at scale 1, otherwise "%s@%dx%s" from the name without
// its extension, the scale and the extension with its dot ("BG.png", 2 -> "BG@2x.png").
std::string ImageCandidate(std::string_view name, int scale);

// What a name resolved to: an embedded resource (used in place) or a file's bytes (read once).
struct LocatedResource
{
    std::vector<unsigned char> fileBytes;    // the file's contents when fromFile
    std::span<const unsigned char> embedded; // the resource's bytes otherwise
    int scale = 1;                           // the scale whose candidate matched
    std::string openedName; // the lower-cased resource name in double quotes, or the file's path
    bool fromFile = false;

    std::span<const unsigned char> Bytes() const
    {
        return fromFile ? std::span<const unsigned char>(fileBytes) : embedded;
    }
};

// Finds an image by the short name the editor asks for ("SKNOB.png") at target scale t >= 1:
// - names whose lower-cased extension (the text after the last ".") contains none of "png", "jpg",
//   "jpeg" give nothing, even when a resource of that name exists, and nothing is tried;
// - otherwise the candidates of ImageScaleOrder(t) are tried in turn. A candidate matches a resource
//   whose type is the extension in capitals and whose stored name, without its first and last
//   character, equals the candidate ignoring case; failing that, a regular file at the candidate as a
//   path is read. The first match wins; nothing found gives nothing.
// When `tried` is given, every candidate tried is appended to it in order.
std::optional<LocatedResource> LocateImage(std::string_view name, int targetScale,
                                           std::vector<std::string>* tried = nullptr);

// Finds the font file by name ("Roboto-Regular.ttf") among resources of its extension's type by the
// same case-insensitive match, with no scale suffix; failing that, a regular file at that path is read.
std::optional<LocatedResource> LocateFont(std::string_view fileName);

} // namespace dyx
