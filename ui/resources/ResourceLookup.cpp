/*
 * Resolves an image or font name to bytes, trying the embedded resources first and the file system
 * second. LocateImage turns the target scale into an ordered list of candidate names and hands
 * each to Locate, which compares it with the stored names in lower case and then opens it as a
 * path spelled as given. LocateFont takes the same route with a single candidate. No state is kept
 * between calls, so a file is read again on each lookup that reaches it.
 */
#include "ui/resources/ResourceLookup.h"

#include "ui/resources/EmbeddedResources.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace dyx
{

namespace
{

constexpr int kHighestScale = 3;
constexpr int kLargestTargetScale = 16;

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string Upper(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// The text after the last "."; empty when the name has no dot.
std::string_view Extension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

bool IsImageExtension(std::string_view extension)
{
    // Matches anywhere in the extension, so "PNG" passes and so would "xpng"; the resource type
    // compared later is still the whole extension.
    const std::string lower = Lower(extension);
    return lower.find("png") != std::string::npos || lower.find("jpg") != std::string::npos ||
           lower.find("jpeg") != std::string::npos;
}

// The resource of the given type whose stored name, less its first and last character (the quotes),
// equals the candidate ignoring case.
const EmbeddedResource* FindEmbedded(std::string_view type, const std::string& lowerCandidate)
{
    for (const EmbeddedResource& resource : EmbeddedResources())
    {
        // A name shorter than two characters has no pair of quotes to strip; for an empty one,
        // substr(1) below would throw.
        if (resource.type != type || resource.name.size() < 2)
            continue;
        if (Lower(resource.name.substr(1, resource.name.size() - 2)) == lowerCandidate)
            return &resource;
    }
    return nullptr;
}

// A regular file's whole contents; nothing when there is no such file or it cannot be read.
std::optional<std::vector<unsigned char>> ReadRegularFile(const std::string& path)
{
    // With an error_code, a path that cannot be examined counts as no regular file instead of
    // throwing.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// One candidate against the resources of `type`, then as a file path.
std::optional<LocatedResource> Locate(std::string_view type, const std::string& candidate, int scale)
{
    const std::string lowerCandidate = Lower(candidate);
    if (const EmbeddedResource* resource = FindEmbedded(type, lowerCandidate))
    {
        LocatedResource found;
        found.embedded = resource->bytes;
        found.scale = scale;
        found.openedName = '"' + lowerCandidate + '"';
        return found;
    }
    if (std::optional<std::vector<unsigned char>> bytes = ReadRegularFile(candidate))
    {
        LocatedResource found;
        found.fileBytes = std::move(*bytes);
        found.scale = scale;
        found.openedName = candidate;
        found.fromFile = true;
        return found;
    }
    return std::nullopt;
}

} // namespace

int TargetScaleForScreen(double screenScale)
{
    // Written as a negation so that NaN, for which the comparison is false, gives 1 as well.
    if (!(screenScale > 0.))
        return 1;
    // Checked before the cast below, since converting infinity or a value beyond int's range is
    // undefined.
    if (screenScale >= kLargestTargetScale)
        return kLargestTargetScale;
    return static_cast<int>(std::ceil(screenScale));
}

std::vector<int> ImageScaleOrder(int targetScale)
{
    std::vector<int> order;
    if (targetScale >= 1)
        order.push_back(targetScale);
    // A target above 3 still falls back to the usual scales: 5 gives 5, 3, 2, 1, while 0 gives
    // just 3, 2, 1.
    for (int scale = kHighestScale; scale >= 1; --scale)
        if (scale != targetScale)
            order.push_back(scale);
    return order;
}

std::string ImageCandidate(std::string_view name, int scale)
{
    if (scale == 1)
        return std::string(name);
    const std::size_t dot = name.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    return std::string(stem) + '@' + std::to_string(scale) + 'x' + std::string(extension);
}

std::optional<LocatedResource> LocateImage(std::string_view name, int targetScale,
                                           std::vector<std::string>* tried)
{
    const std::string_view extension = Extension(name);
    if (!IsImageExtension(extension))
        return std::nullopt;
    const std::string type = Upper(extension);
    for (int scale : ImageScaleOrder(targetScale))
    {
        const std::string candidate = ImageCandidate(name, scale);
        if (tried)
            tried->push_back(candidate);
        // Resources and files are both tried before the next scale, so a file at the target scale
        // wins over a resource at another one.
        if (std::optional<LocatedResource> found = Locate(type, candidate, scale))
            return found;
    }
    return std::nullopt;
}

std::optional<LocatedResource> LocateFont(std::string_view fileName)
{
    // The type comes from the extension, "Roboto-Regular.ttf" giving "TTF", and there is no check
    // of which extensions are allowed as there is for images.
    return Locate(Upper(Extension(fileName)), std::string(fileName), 1);
}

} // namespace dyx
