#pragma once

namespace dyx
{

// The names hosts keep in their sessions and presets: they never change once published. The UI,
// when it comes, lives under the same prefix (kLV2UIURI), so that hosts pair the two by URI.
inline constexpr const char* kLV2URIPrefix = "http://quenrith.com/lv2/dyx#";
inline constexpr const char* kLV2MonoURI = "http://quenrith.com/lv2/dyx#mono";
inline constexpr const char* kLV2StereoURI = "http://quenrith.com/lv2/dyx#stereo";
inline constexpr const char* kLV2UIURI = "http://quenrith.com/lv2/dyx#ui";

// The factory presets: this prefix and the preset's slug ("...#preset-mix-bus-glue").
inline constexpr const char* kLV2PresetURIPrefix = "http://quenrith.com/lv2/dyx#preset-";
// The project both plug-ins belong to, where users read about it, and its licence (MIT).
inline constexpr const char* kLV2ProjectURI = "http://quenrith.com/lv2/dyx";
inline constexpr const char* kLV2HomePage = "http://quenrith.com/dyx";
// The maker's own site.
inline constexpr const char* kLV2MakerHomePage = "http://quenrith.com/";
inline constexpr const char* kLV2License = "http://opensource.org/licenses/MIT";

// The state property that holds the plug-in's chunk.
inline constexpr const char* kLV2StateKeyURI = "http://quenrith.com/lv2/dyx#chunk";
// The property the user interface and the plug-in exchange the editor block under.
inline constexpr const char* kLV2EditorBlockURI = "http://quenrith.com/lv2/dyx#editorBlock";
// The plug-in's answer to the user interface: an object of this type rather than a patch:Set, which
// hosts watching the notify port read as a change of one of their own parameters.
inline constexpr const char* kLV2EditorBlockAnswerURI = "http://quenrith.com/lv2/dyx#EditorBlockAnswer";

} // namespace dyx
