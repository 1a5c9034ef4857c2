/*
 * Turns the plug-in's description (its names, parameters and factory presets) into the Turtle
 * texts that LV2 hosts read: a manifest, the full descriptions and the presets. The three public
 * writers each fill their own string stream and return it, and nothing is kept between calls. All
 * loop over or serve the same two variants, mono and stereo, with port lists taken from
 * LV2PortLayout, so indices and symbols have a single source. The helpers write fragments of one
 * Turtle statement, so their order and their closing semicolon, comma or full stop must fit what
 * the caller writes next. URIs built here are repeated across the texts and must come out
 * identical in each.
 */
#include "bindings/lv2/LV2Description.h"

#include "bindings/lv2/LV2BlockLevels.h"
#include "bindings/lv2/LV2InlineDisplay.h"
#include "bindings/lv2shared/LV2EditorBlockMessages.h"
#include "bindings/lv2shared/LV2PortLayout.h"
#include "bindings/lv2shared/LV2URIs.h"
#include "framework/ChunkBuffer.h"
#include "framework/IParam.h"
#include "framework/ParamShape.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

namespace dyx
{

namespace
{

// Serves the descriptions text only; the manifest and the presets declare their own shorter lists.
// Turtle has no built-in prefixes, so a helper that starts using a new one needs it declared here,
// or the whole text fails to parse.
constexpr const char* kPrefixes = "@prefix atom:   <http://lv2plug.in/ns/ext/atom#> .\n"
                                  "@prefix bufsz:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                                  "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
                                  "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
                                  "@prefix idpy:   <http://harrisonconsoles.com/lv2/inlinedisplay#> .\n"
                                  "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix opts:   <http://lv2plug.in/ns/ext/options#> .\n"
                                  "@prefix patch:  <http://lv2plug.in/ns/ext/patch#> .\n"
                                  "@prefix pg:     <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                  "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                  "@prefix pset:   <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                  "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix rsz:    <http://lv2plug.in/ns/ext/resize-port#> .\n"
                                  "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
                                  "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
                                  "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
                                  "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n";

// One row for each plug-in of the bundle. The writers loop over these rows, so what differs
// between mono and stereo outside the port layout belongs here.
struct Plugin
{
    LV2Variant variant;
    const char* uri;
    const char* comment;   // what a host shows as the plug-in's description
    const char* shortDesc; // one line for lists
    const char* groupStem; // the port groups' names start with it: "stereo_in", "stereo_out", ...
};

// The comments end in a space because WriteLV2Descriptions appends the product summary to them
// directly.
constexpr Plugin kPlugins[] = {
    {LV2Variant::kMono, kLV2MonoURI,
     "A VU-style feed-forward compressor for mono tracks, with a side-chain input. ",
     "VU-style feed-forward compressor, mono", "mono"},
    {LV2Variant::kStereo, kLV2StereoURI,
     "A VU-style feed-forward compressor for stereo tracks and buses, with a side-chain input; both channels "
     "share one detector. ",
     "VU-style feed-forward compressor, stereo", "stereo"},
};

std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The shortest decimal that reads back as the value, always with a point so that Turtle reads a
// decimal number rather than an integer.
std::string Decimal(double value)
{
    // The shortest form of a double takes at most 24 characters (sign, 17 digits, point and a
    // three-digit exponent), so the buffer cannot run out and the error code needs no check.
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    std::string decimal(text, written.ptr);
    // 12 is written as "12" and becomes "12.0"; 0.5 stays as it is. A text with an exponent, such
    // as 1e-05, is already a Turtle double and must not get a suffix. The value has to be finite,
    // since "inf" and "nan" are no Turtle numbers.
    if (decimal.find_first_of(".e") == std::string::npos)
        decimal += ".0";
    return decimal;
}

// For parameters that are not floats and for their scale points. The cast drops any fraction
// towards zero (2.9 gives 2), so the values should be whole.
std::string Integer(double value)
{
    return std::to_string(static_cast<long long>(value));
}

// The LV2 unit for a parameter's label, or empty when none fits.
const char* UnitForLabel(const char* label)
{
    // Labels are compared exactly, case included. A unit added here must use a prefix that the
    // descriptions declare.
    static constexpr struct
    {
        const char* label;
        const char* unit;
    } kUnits[] = {{"dB", "units:db"}, {"ms", "units:ms"}, {"Hz", "units:hz"}, {"%", "units:pc"}};
    for (const auto& entry : kUnits)
    {
        if (std::strcmp(label, entry.label) == 0)
            return entry.unit;
    }
    // An empty string rather than null, because WriteParameterPort looks at the first character to
    // decide whether to write a unit.
    return "";
}

// The maker, with the site where users find it.
std::string Maintainer(const IPluginBase& plugin)
{
    // A blank node written in place, so it can stand wherever Turtle takes an object. Each plug-in
    // and the project get a node of their own. The home page goes between angle brackets unescaped
    // and must be a valid IRI.
    return "[ a foaf:Organization ; foaf:name " + Quoted(plugin.GetMfrName()) + " ; foaf:homepage <" +
           kLV2MakerHomePage + "> ]";
}

// Only the mono variant gets a suffix, so that the two plug-ins can be told apart in a host's
// list.
std::string PluginName(const IPluginBase& plugin, LV2Variant variant)
{
    const std::string name = plugin.GetPluginName();
    return variant == LV2Variant::kMono ? name + " Mono" : name;
}

// A slider a host draws for the parameter moves as its own control does: frequencies, and
// parameters whose shape spreads the low end (Attack, Release), get a logarithmic one.
bool LogarithmicSlider(const IParam& param)
{
    const bool frequency = std::strcmp(param.GetLabel(), "Hz") == 0;
    // The shape's type decides, not its values: whatever is not a ShapeLinear, or derived from
    // one, counts as curved.
    const bool curved = dynamic_cast<const ShapeLinear*>(&param.GetShape()) == nullptr;
    // A logarithmic scale cannot start at zero, so a curved parameter with a minimum of 0 keeps a
    // linear slider. Stepped parameters are left out too.
    return param.GetKind() == kParamKindFloat && param.GetMin() > 0. && (frequency || curved);
}

// What the ports that are not parameters carry, in a user's words.
std::string PortComment(const IPluginBase& plugin, LV2PortLayout::PortKind kind)
{
    using Kind = LV2PortLayout::PortKind;
    // Without a default branch, a compiler that checks switches over enumerations can point out a
    // port kind that was added without a comment.
    switch (kind)
    {
    case Kind::kAudioInput:
        return "Audio to compress.";
    case Kind::kSidechainInput:
        return "External key signal: the compressor listens to it while Sidechain is on.";
    case Kind::kAudioOutput:
        return "The compressed audio.";
    case Kind::kLatency:
    {
        // The product's own words on when the latency applies go in brackets; when there are none,
        // the brackets are left out as well.
        const std::string when = plugin.GetProductText().latency;
        return std::string("The delay ") + plugin.GetPluginName() + " adds, in frames" +
               (when.empty() ? "" : " (" + when + ")") + "; hosts make up for it.";
    }
    case Kind::kMeter:
        return "The compressor's gain as the VU needle shows it: 1 without gain reduction, less while "
               "it compresses, 0 while switched off.";
    case Kind::kEditorInput:
        return std::string("Messages from ") + plugin.GetPluginName() + "'s own editor (its size and scale).";
    case Kind::kEditorOutput:
        return std::string("Messages to ") + plugin.GetPluginName() + "'s own editor (its size and scale).";
    case Kind::kGainReduction:
        return "The compressor's gain reduction in dB: the deepest of the block (0 without reduction, "
               "negative while it compresses, 0 while switched off), so a view that polls misses no peak.";
    case Kind::kInputLevel:
        return "The peak level of the main input over the block, in dBFS (the minimum for silence).";
    case Kind::kOutputLevel:
        return "The peak level of the output over the block, in dBFS (the minimum for silence).";
    case Kind::kParameter:
        // WritePort takes a parameter's comment from the parameter's own description, so it does
        // not ask for one here.
        break;
    }
    return "";
}

// The manifest announces a preset under this URI and the presets text describes it under the same
// one; a host joins the two by it. The slug is inserted unescaped, so it must consist of
// characters an IRI allows and be unique among the presets.
std::string PresetURI(const FactoryPresetRecord& preset)
{
    return kLV2PresetURIPrefix + preset.slug;
}

// Turtle's xsd:base64Binary: how LV2 hosts store a chunk of bytes in a state.
std::string Base64(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        // The bytes left for this group: 3, except for a last group of 1 or 2. Empty input never
        // gets here and gives an empty text.
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // The group is always 24 bits wide, with zeros for absent bytes, so the shifts below hold
        // for a short group too.
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? bytes[i + k] : 0u);
        // n bytes need n + 1 digits, and '=' fills up to four. The single byte 0x4D makes the
        // group 0x4D0000, whose first two six-bit values are 19 and 16: "TQ==".
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return text;
}

// Adds the parameter's own properties inside the port block that WritePort has opened. Each line
// ends in a semicolon, which Turtle also accepts before the closing bracket, so the optional lines
// can be left out freely.
void WriteParameterPort(std::ostringstream& out, const IParam& param, bool enabled)
{
    const int kind = param.GetKind();
    const bool isFloat = kind == kParamKindFloat;
    // Range and default follow the parameter's kind: a float's 20 is written as 20.0, a stepped
    // parameter's as 20, in line with the lv2:integer property below.
    const auto number = [isFloat](double value) { return isFloat ? Decimal(value) : Integer(value); };
    out << "        lv2:default " << number(param.GetDefault()) << " ;\n"
        << "        lv2:minimum " << number(param.GetMin()) << " ;\n"
        << "        lv2:maximum " << number(param.GetMax()) << " ;\n";

    if (!isFloat)
    {
        // Display texts take precedence: a switch from 0 to 1 with named states becomes an
        // enumeration, so that its names are shown, and only an unnamed one becomes a toggle. An
        // unnamed range such as 1 to 4 is a plain integer.
        const bool onOff = param.DisplayTextCount() == 0 && param.GetMin() == 0. && param.GetMax() == 1.;
        if (param.DisplayTextCount() > 0)
            out << "        lv2:portProperty lv2:integer, lv2:enumeration ;\n";
        else if (onOff)
            out << "        lv2:portProperty lv2:integer, lv2:toggled ;\n";
        else
            out << "        lv2:portProperty lv2:integer ;\n";
        // The scale point carries the value that DisplayTextAt reports for the text, not the loop
        // index, since the two may differ.
        for (int t = 0; t < param.DisplayTextCount(); ++t)
        {
            double value = 0.;
            const char* text = param.DisplayTextAt(t, &value);
            out << "        lv2:scalePoint [ rdfs:label " << Quoted(text) << " ; rdf:value " << Integer(value)
                << " ] ;\n";
        }
    }
    if (LogarithmicSlider(param))
        out << "        lv2:portProperty pprops:logarithmic ;\n";
    if (!param.IsAutomatable())
        out << "        lv2:portProperty pprops:notAutomatic ;\n";
    // With this designation the host may use the port as its own on/off switch for the plug-in, a
    // value above zero meaning that it processes.
    if (enabled)
        out << "        lv2:designation lv2:enabled ;\n";
    if (const char* unit = UnitForLabel(param.GetLabel()); *unit)
        out << "        units:unit " << unit << " ;\n";
}

// The stem keeps the groups of the two plug-ins apart, since both are described in one text. The
// role must be "in", "out" or "sidechain", the names WritePortGroups defines; another would refer
// to a group that does not exist.
std::string GroupURI(const Plugin& p, const char* role)
{
    return std::string(kLV2URIPrefix) + p.groupStem + "_" + role;
}

// The port groups: the main inputs and outputs as one stereo (or mono) group each, the side-chain
// input as a group of its own that is the side-chain of the main input group.
void WritePortGroups(std::ostringstream& out, const Plugin& p)
{
    const bool stereo = p.variant == LV2Variant::kStereo;
    const char* kind = stereo ? "pg:StereoGroup" : "pg:MonoGroup";
    const std::string name = stereo ? "Stereo" : "Mono";
    // These are new top-level subjects, each ended by its own full stop, so the plug-in's
    // statement must be closed before they are written. pg:source ties the output group to the
    // input group it is made from.
    out << "\n<" << GroupURI(p, "in") << ">\n"
        << "    a " << kind << ", pg:InputGroup ;\n"
        << "    lv2:symbol " << Quoted(std::string(p.groupStem) + "_in") << " ;\n"
        << "    rdfs:label " << Quoted(name + " In") << " .\n"
        << "\n<" << GroupURI(p, "out") << ">\n"
        << "    a " << kind << ", pg:OutputGroup ;\n"
        << "    lv2:symbol " << Quoted(std::string(p.groupStem) + "_out") << " ;\n"
        << "    rdfs:label " << Quoted(name + " Out") << " ;\n"
        << "    pg:source <" << GroupURI(p, "in") << "> .\n"
        << "\n<" << GroupURI(p, "sidechain") << ">\n"
        << "    a pg:MonoGroup, pg:InputGroup ;\n"
        << "    lv2:symbol " << Quoted(std::string(p.groupStem) + "_sidechain") << " ;\n"
        << "    rdfs:label \"Sidechain\" ;\n"
        << "    pg:sideChainOf <" << GroupURI(p, "in") << "> .\n";
}

// An audio port's group and its role in it: left and right of a stereo group, centre of a mono one.
void WriteGroupMembership(std::ostringstream& out, const Plugin& p, const LV2PortLayout& layout,
                          const LV2PortLayout::Port& port, int index)
{
    using Kind = LV2PortLayout::PortKind;
    // Kinds that are not audio return from the switch before anything is written, so WritePort can
    // call this for each port.
    const char* group = nullptr;
    int channel = 0;
    switch (port.kind)
    {
    case Kind::kAudioInput:
        group = "in";
        // The channel is the distance from the first port of its kind, which relies on the layout
        // giving those ports consecutive indices. With the first main input at index i, i is
        // channel 0 (left) and i + 1 is channel 1 (right).
        channel = index - layout.MainInputPort(0);
        break;
    case Kind::kAudioOutput:
        group = "out";
        channel = index - layout.OutputPort(0);
        break;
    case Kind::kSidechainInput:
        group = "sidechain";
        break;
    default:
        return;
    }
    // The side-chain is a single channel in both variants, so it is the centre even in the stereo
    // plug-in, where the channel number would otherwise make it left.
    const char* role = layout.MainChannels() == 1 || port.kind == Kind::kSidechainInput ? "pg:center"
                       : channel == 0                                                   ? "pg:left"
                                                                                        : "pg:right";
    out << "        pg:group <" << GroupURI(p, group) << "> ;\n"
        << "        lv2:designation " << role << " ;\n";
}

// Writes one port as a bracketed block: the properties common to all ports first, then the group
// membership of an audio port, then what its kind needs. The index must be the port's position in
// the layout, as hosts connect ports by it.
void WritePort(std::ostringstream& out, const IPluginBase& plugin, const Plugin& p,
               const LV2PortLayout& layout, const LV2PortLayout::Port& port, int index,
               const LV2DescriptionOptions& options)
{
    using Kind = LV2PortLayout::PortKind;
    const bool audio = port.kind == Kind::kAudioInput || port.kind == Kind::kSidechainInput ||
                       port.kind == Kind::kAudioOutput;
    const bool atom = port.kind == Kind::kEditorInput || port.kind == Kind::kEditorOutput;
    // What is not listed as an input is declared an output, so a new input kind has to be added
    // here. The same goes for the type above: a kind that is neither audio nor atom becomes a
    // control port.
    const bool input = port.kind == Kind::kAudioInput || port.kind == Kind::kSidechainInput ||
                       port.kind == Kind::kParameter || port.kind == Kind::kEditorInput;
    out << "    [\n"
        << "        a "
        << (audio  ? "lv2:AudioPort"
            : atom ? "atom:AtomPort"
                   : "lv2:ControlPort")
        << ", lv2:" << (input ? "InputPort" : "OutputPort") << " ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol " << Quoted(port.symbol) << " ;\n";
    // The kind is tested first because the parameter index means something only for parameter
    // ports.
    const bool enabled = port.kind == Kind::kParameter && port.paramIdx == plugin.HostEnableParamIdx();
    // The port that the host may switch is shown under the name from the options; its symbol stays
    // the layout's, so stored values and presets still find it.
    out << "        lv2:name " << Quoted(enabled ? options.enabledName : port.name) << " ;\n"
        << "        rdfs:comment "
        << Quoted(port.kind == Kind::kParameter ? plugin.GetParam(port.paramIdx)->GetDescription()
                                                : PortComment(plugin, port.kind))
        << " ;\n";

    WriteGroupMembership(out, p, layout, port, index);
    switch (port.kind)
    {
    case Kind::kSidechainInput:
        out << "        lv2:portProperty lv2:isSideChain ;\n";
        break;
    case Kind::kParameter:
        WriteParameterPort(out, *plugin.GetParam(port.paramIdx), enabled);
        break;
    case Kind::kLatency:
        // The designation and reportsLatency both mark the port as the one from which a host reads
        // the delay, counted in whole frames. There is no maximum to declare.
        out << "        lv2:designation lv2:latency ;\n"
            << "        lv2:portProperty lv2:reportsLatency, lv2:integer, pprops:notOnGUI ;\n"
            << "        lv2:minimum 0 ;\n"
            << "        units:unit units:frame ;\n";
        break;
    case Kind::kMeter:
        // The needle's reading: the compressor's gain as a linear factor, 1 without reduction.
        out << "        lv2:minimum 0.0 ;\n"
            << "        lv2:maximum 1.0 ;\n"
            << "        lv2:default 0.0 ;\n"
            << "        units:unit units:coef ;\n";
        break;
    case Kind::kGainReduction:
        // The range comes from the constants that clamp the reading in LV2BlockLevels, so the
        // declared minimum and the values sent cannot drift apart.
        out << "        lv2:minimum " << Decimal(LV2BlockLevels::kGainReductionFloorDb) << " ;\n"
            << "        lv2:maximum 0.0 ;\n"
            << "        lv2:default 0.0 ;\n"
            << "        units:unit units:db ;\n";
        break;
    case Kind::kInputLevel:
    case Kind::kOutputLevel:
        // The default is the floor, which is what silence reads.
        out << "        lv2:minimum " << Decimal(LV2BlockLevels::kLevelFloorDb) << " ;\n"
            << "        lv2:maximum " << Decimal(LV2BlockLevels::kLevelTopDb) << " ;\n"
            << "        lv2:default " << Decimal(LV2BlockLevels::kLevelFloorDb) << " ;\n"
            << "        units:unit units:db ;\n";
        break;
    case Kind::kEditorInput:
    case Kind::kEditorOutput:
        // The editor block between the user interface and the state; hosts without that user
        // interface may leave both unconnected.
        out << "        atom:bufferType atom:Sequence ;\n"
            << "        atom:supports patch:Message ;\n"
            << "        lv2:portProperty lv2:connectionOptional ;\n";
        // The host sizes the notify buffer for the answer to a patch:Get.
        if (port.kind == Kind::kEditorOutput)
            out << "        rsz:minimumSize " << LV2EditorBlockMessages::kNotifyBufferBytes << " ;\n";
        break;
    default:
        break;
    }
    // No separator follows, because only the caller knows whether another port comes next.
    out << "    ]";
}

// Every port the user interface shows or needs, of one plug-in: control values and the meter as
// floats, the editor block's messages as atoms.
void WritePortNotifications(std::ostringstream& out, const char* pluginURI, const LV2PortLayout& layout)
{
    using Kind = LV2PortLayout::PortKind;
    for (const LV2PortLayout::Port& port : layout.Ports())
    {
        // Audio, latency, level and gain reduction ports are left out, as is the editor's input
        // port, which carries messages from the user interface and not to it.
        const bool floats = port.kind == Kind::kParameter || port.kind == Kind::kMeter;
        if (!floats && port.kind != Kind::kEditorOutput)
            continue;
        // The symbol is looked up within the plug-in named beside it, so both plug-ins can use the
        // same symbols. The closing semicolon continues the user interface's statement.
        out << "    ui:portNotification [ ui:plugin <" << pluginURI << "> ; lv2:symbol "
            << Quoted(port.symbol) << " ; ui:protocol "
            << (floats ? "ui:floatProtocol" : "atom:eventTransfer") << " ] ;\n";
    }
}

void WriteUIDescription(std::ostringstream& out, const IPluginBase& plugin)
{
    out << "\n<" << kLV2UIURI << ">\n"
        << "    a ui:X11UI ;\n"
        << "    lv2:requiredFeature ui:idleInterface ;\n"
        << "    lv2:optionalFeature ui:parent, ui:resize, ui:touch, urid:map, opts:options ;\n"
        << "    lv2:extensionData ui:idleInterface, ui:showInterface, ui:resize ;\n"
        << "    opts:supportedOption ui:scaleFactor ;\n";
    // One user interface serves both plug-ins, so the notifications of each are listed under the
    // same subject.
    for (const Plugin& p : kPlugins)
        WritePortNotifications(out, p.uri, LV2PortLayout(p.variant, plugin));
    // The label comes last because its full stop ends the statement that the notifications leave
    // open.
    out << "    rdfs:label " << Quoted(plugin.GetPluginName()) << " .\n";
}

} // namespace

// Names just enough for a host to list the bundle: what exists, which binary holds it and which
// file says more. A host reads this text for each bundle it finds, so details belong in the files
// that rdfs:seeAlso points to.
std::string WriteLV2Manifest(const IPluginBase& plugin, const LV2DescriptionOptions& options)
{
    std::ostringstream out;
    out << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
        << "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n";
    for (const Plugin& p : kPlugins)
    {
        out << "\n<" << p.uri << ">\n"
            << "    a lv2:Plugin ;\n"
            << "    lv2:binary <" << options.binaryName << "> ;\n"
            << "    rdfs:seeAlso <" << options.descriptionName << "> .\n";
    }
    // An empty binary name leaves the user interface out of the manifest, as for a bundle built
    // without one.
    if (!options.uiBinaryName.empty())
    {
        out << "\n<" << kLV2UIURI << ">\n"
            << "    a ui:X11UI ;\n"
            << "    ui:binary <" << options.uiBinaryName << "> ;\n"
            << "    rdfs:seeAlso <" << options.descriptionName << "> .\n";
    }
    if (!options.presetsName.empty())
        for (const FactoryPresetRecord& preset : plugin.GetFactoryPresets())
        {
            // One preset applies to both plug-ins, so it is announced once with two targets. The
            // label is repeated here so that a host can list presets without loading the presets
            // file.
            out << "\n<" << PresetURI(preset) << ">\n"
                << "    a pset:Preset ;\n"
                << "    lv2:appliesTo <" << kLV2MonoURI << ">, <" << kLV2StereoURI << "> ;\n"
                << "    rdfs:label " << Quoted(preset.name) << " ;\n"
                << "    rdfs:seeAlso <" << options.presetsName << "> .\n";
        }
    return out.str();
}

// Maps a version packed as major (16 bits), minor (8) and patch (8) to LV2's two numbers. LV2
// reads an odd number as a development version, hence the doubling. 0x00010203, version 1.2.3,
// gives {2, 2 * (256 * 2 + 3)} = {2, 1030}. The factor 256 keeps the order: 1.0.255 gives 510 and
// 1.1.0 gives 512, so a newer version never counts as older.
LV2Version LV2VersionOf(int vendorVersion)
{
    const int major = (vendorVersion >> 16) & 0xFFFF;
    const int minor = (vendorVersion >> 8) & 0xFF;
    const int patch = vendorVersion & 0xFF;
    return {2 * major, 2 * (256 * minor + patch)};
}

std::string WriteLV2Descriptions(const IPluginBase& plugin, const LV2DescriptionOptions& options)
{
    const LV2Version version = LV2VersionOf(plugin.GetPluginVersion());
    const std::string summary = plugin.GetProductText().summary;
    std::ostringstream out;
    out << kPrefixes;
    // The inline display's names, so that tools that read this file know what they are.
    out << "\nidpy:interface a lv2:ExtensionData .\n"
        << "idpy:queue_draw a lv2:Feature .\n";
    for (const Plugin& p : kPlugins)
    {
        const LV2PortLayout layout(p.variant, plugin);
        // Opens one long statement about the plug-in; each line up to the port list ends in a
        // semicolon to keep the same subject. The groups named as main input and output are
        // defined further down by WritePortGroups, which Turtle allows.
        out << "\n<" << p.uri << ">\n"
            << "    a lv2:Plugin, doap:Project, lv2:CompressorPlugin ;\n"
            << "    doap:name " << Quoted(PluginName(plugin, p.variant)) << " ;\n"
            << "    doap:shortdesc " << Quoted(p.shortDesc) << " ;\n"
            << "    rdfs:comment " << Quoted(p.comment + summary) << " ;\n"
            << "    doap:license <" << kLV2License << "> ;\n"
            << "    lv2:project <" << kLV2ProjectURI << "> ;\n"
            << "    doap:maintainer " << Maintainer(plugin) << " ;\n"
            << "    doap:release [ a doap:Version ; doap:revision " << Quoted(plugin.GetPluginVersionString())
            << " ] ;\n"
            << "    lv2:minorVersion " << version.minor << " ;\n"
            << "    lv2:microVersion " << version.micro << " ;\n"
            << "    lv2:optionalFeature lv2:hardRTCapable, urid:map, opts:options, bufsz:boundedBlockLength, "
               "state:threadSafeRestore, idpy:queue_draw ;\n"
            << "    opts:supportedOption bufsz:maxBlockLength ;\n"
            << "    lv2:extensionData state:interface, idpy:interface ;\n"
            << "    ui:ui <" << kLV2UIURI << "> ;\n"
            << "    pg:mainInput <" << GroupURI(p, "in") << "> ;\n"
            << "    pg:mainOutput <" << GroupURI(p, "out") << "> ;\n"
            << "    lv2:port\n";
        for (int i = 0; i < layout.PortCount(); ++i)
        {
            // The loop counter serves as the LV2 port index, so indices run from 0 without gaps,
            // as LV2 requires.
            WritePort(out, plugin, p, layout, layout.Ports()[static_cast<std::size_t>(i)], i, options);
            // The full stop after the last port ends the plug-in's statement, which lets the port
            // groups begin their own.
            out << (i + 1 < layout.PortCount() ? " ,\n" : " .\n");
        }
        WritePortGroups(out, p);
    }
    // Written once after the loop, since both plug-ins refer to the same user interface.
    WriteUIDescription(out, plugin);
    // Both plug-ins belong to one project; its home page can name only one resource.
    out << "\n<" << kLV2ProjectURI << ">\n"
        << "    a doap:Project ;\n"
        << "    doap:name " << Quoted(plugin.GetPluginName()) << " ;\n"
        << "    doap:homepage <" << kLV2HomePage << "> ;\n"
        << "    doap:license <" << kLV2License << "> ;\n"
        << "    doap:maintainer " << Maintainer(plugin) << " .\n";
    return out.str();
}

// Describes each preset twice over: as port values, for hosts that set controls, and as the whole
// state chunk, for hosts that restore state. Both are taken from the same stored bytes.
std::string WriteLV2Presets(const IPluginBase& plugin)
{
    // Both plug-ins name their parameter ports alike, so one port list serves both.
    const LV2PortLayout layout(LV2Variant::kStereo, plugin);
    std::ostringstream out;
    out << "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
        << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
        << "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
        << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
        << "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
        << "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n"
        << "\n<" << kLV2StateKeyURI << ">\n"
        << "    a rdf:Property ;\n"
        << "    rdfs:label " << Quoted(std::string(plugin.GetPluginName()) + " state chunk") << " ;\n"
        << "    rdfs:comment \"The plug-in's whole state as one block of bytes: the editor's size and scale, "
           "then every parameter's value (the bytes of a .dyxstate preset file).\" .\n";
    for (const FactoryPresetRecord& preset : plugin.GetFactoryPresets())
    {
        const std::vector<std::uint8_t>& chunk = preset.state;
        // A readable copy of the chunk, needed to pick single values out of it by offset; the
        // bytes themselves are encoded unchanged further down.
        ChunkBuffer stored;
        stored.PutBytes(chunk.data(), chunk.size());
        out << "\n<" << PresetURI(preset) << ">\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo <" << kLV2MonoURI << ">, <" << kLV2StereoURI << "> ;\n"
            << "    rdfs:label " << Quoted(preset.name) << " ;\n"
            << "    rdfs:comment " << Quoted(preset.purpose) << " ;\n"
            << "    lv2:port";
        // Separators go before each entry except the first, because ports that are not parameters
        // are skipped and the last entry cannot be known in advance.
        bool first = true;
        for (const LV2PortLayout::Port& port : layout.Ports())
        {
            if (port.kind != LV2PortLayout::PortKind::kParameter)
                continue;
            // The value as the chunk stores it: the port and the state agree to the bit.
            double value = 0.;
            // The offset comes from the parameter's index, not the port's, as audio and other
            // ports take up port indices too.
            stored.GetDouble(value, IEditorDelegate::StoredValueOffset(port.paramIdx));
            // Each value is written as a decimal, stepped parameters included (3 becomes 3.0), and
            // in the shortest form that reads back as the same double.
            out << (first ? "" : " ,") << "\n        [ lv2:symbol " << Quoted(port.symbol) << " ; pset:value "
                << Decimal(value) << " ]";
            first = false;
        }
        // The chunk goes under the key that is declared as a property at the top of this text. Its
        // datatype tells the host to decode the text to bytes before handing it to the plug-in.
        // Unlike the port values, it also holds the editor's size and scale.
        out << " ;\n"
            << "    state:state [\n"
            << "        <" << kLV2StateKeyURI << "> \"" << Base64(chunk) << "\"^^xsd:base64Binary\n"
            << "    ] .\n";
    }
    return out.str();
}

} // namespace dyx
