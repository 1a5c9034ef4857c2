/*
 * Prints what a simulated AAX host knows about the effect, either as aligned tables or as one JSON
 * object. The `describe` callback builds a HostSimulator, instantiates the effect with the first
 * component's channel count, and only then calls one of the two printers. Both walk the same
 * description and parameter list in the same order, so a field added to one usually belongs in the
 * other. The small helpers turn raw numbers into text for the tables, and DefaultText serves both
 * forms.
 */
#include "app/commands/DescribeCommand.h"

#include "app/console/CommandError.h"
#include "app/console/TextTable.h"
#include "bindings/aax/HostSimulator.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace dyx
{

namespace
{

std::string Hex(std::int32_t v)
{
    // The longest result is "0x", eight digits and the terminator, 11 characters in all. The cast
    // makes a negative value print its bit pattern, so -1 gives 0xFFFFFFFF.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(v));
    return text;
}

// Splits the number into its upper 16 bits and its two lower bytes: 0x00010203 becomes "0x10203
// (1.2.3)". The masks also drop the sign bits that shifting a negative value brings in.
std::string VersionText(std::int32_t v)
{
    return Hex(v) + " (" + std::to_string((v >> 16) & 0xFFFF) + "." + std::to_string((v >> 8) & 0xFF) + "." +
           std::to_string(v & 0xFF) + ")";
}

// One number when input and output formats agree, otherwise both, marked "in" and "out".
std::string StemText(const AAXComponentDescription& component)
{
    if (component.inputStemFormat == component.outputStemFormat)
        return Hex(component.inputStemFormat);
    return Hex(component.inputStemFormat) + " in, " + Hex(component.outputStemFormat) + " out";
}

const char* YesNo(bool b)
{
    return b ? "yes" : "no";
}

// The default goes through its normalised form because DisplayText takes that and not the plain
// value.
std::string DefaultText(const AAXHostParameter& parameter)
{
    return parameter.DisplayText(parameter.DefaultNormalised());
}

using Row = std::vector<std::string>;

} // namespace

void PrintDescriptionText(const HostSimulator& host, std::ostream& out)
{
    const AAXEffectDescription& description = host.Description();
    PrintTable({{"effect ID", description.effectID},
                {"name", description.name},
                {"manufacturer", description.manufacturer},
                {"version", VersionText(description.version)},
                {"category", std::to_string(description.category)}},
               out);

    out << "\ncomponents\n";
    // The first row holds the headings; the cells pushed below must keep to the same order and
    // number.
    std::vector<Row> components = {
        {"stem format", "native", "AudioSuite", "manufacturer", "product", "side-chain", "bypass allowed"}};
    for (const AAXComponentDescription& c : description.components)
        components.push_back({StemText(c), FourCharText(c.nativeID), FourCharText(c.audioSuiteID),
                              FourCharText(c.manufacturerID), FourCharText(c.productID), YesNo(c.sidechain),
                              YesNo(c.bypassAllowed)});
    PrintTable(components, out);

    out << "\nparameters\n";
    // "default" shows the stored number and "default text" the host's wording of it, so the two
    // can be compared.
    std::vector<Row> parameters = {
        {"id", "name", "default", "automatable", "taper", "steps", "type", "default text"}};
    for (const AAXHostParameter& p : host.Parameters())
        parameters.push_back({p.id, p.name, ShortestNumber(p.defaultValue), YesNo(p.automatable),
                              p.taper.Name(), std::to_string(p.steps), AAXParameterTypeName(p.type),
                              DefaultText(p)});
    PrintTable(parameters, out);
}

void PrintDescriptionJson(const HostSimulator& host, std::ostream& out)
{
    const AAXEffectDescription& description = host.Description();
    // The ordered variant keeps keys in the order they are assigned here; the plain json type
    // would sort them by name.
    nlohmann::ordered_json json;
    json["effectId"] = description.effectID;
    json["name"] = description.name;
    json["manufacturer"] = description.manufacturer;
    // Stays a plain integer for programs to read, where the table shows it in hexadecimal and
    // split into parts.
    json["version"] = description.version;
    json["category"] = description.category;

    // Made an array explicitly: a default-constructed value is null, and an empty list would then
    // print as null instead of [].
    nlohmann::ordered_json components = nlohmann::ordered_json::array();
    for (const AAXComponentDescription& c : description.components)
    {
        nlohmann::ordered_json component;
        component["stemFormat"] = c.inputStemFormat;
        component["nativeId"] = FourCharText(c.nativeID);
        component["audioSuiteId"] = FourCharText(c.audioSuiteID);
        component["manufacturerId"] = FourCharText(c.manufacturerID);
        component["productId"] = FourCharText(c.productID);
        component["sidechain"] = c.sidechain;
        component["bypassAllowed"] = c.bypassAllowed;
        components.push_back(component);
    }
    json["components"] = components;

    nlohmann::ordered_json parameters = nlohmann::ordered_json::array();
    for (const AAXHostParameter& p : host.Parameters())
    {
        nlohmann::ordered_json parameter;
        parameter["id"] = p.id;
        parameter["name"] = p.name;
        parameter["default"] = p.defaultValue;
        parameter["automatable"] = p.automatable;
        parameter["taper"] = p.taper.Name();
        parameter["steps"] = p.steps;
        parameter["type"] = AAXParameterTypeName(p.type);
        parameter["defaultText"] = DefaultText(p);
        parameters.push_back(parameter);
    }
    json["parameters"] = parameters;
    // The whole text is built before any of it reaches `out`, so an exception from dump, which
    // rejects invalid UTF-8, leaves no partial object behind.
    out << json.dump(2) << '\n';
}

void AddDescribeCommand(CLI::App& app)
{
    // The flag writes through this pointer during parsing and the callback reads it afterwards, so
    // it must outlive this function; the captured copy keeps it alive.
    auto json = std::make_shared<bool>(false);
    CLI::App* command = app.add_subcommand(
        "describe", "Show what an AAX host learns from the description and initialisation");
    command->add_flag("--json", *json, "Print a JSON object instead of tables");
    command->callback(
        [json]
        {
            // The description can be read before anything is instantiated, which is what allows
            // the component check and the channel count below.
            HostSimulator host;
            if (host.Description().components.empty())
                throw Failure("the effect description offers no component");
            // The parameters are the same whichever component the host picks.
            const int channels = StemChannelCount(host.Description().components.front().inputStemFormat);
            // Has to succeed before printing, as both printers expect an instantiated effect. The
            // rate is just a fixed choice for this one instance; no audio is processed here.
            const int result = host.Instantiate(channels, 48000.);
            if (result != kAAXSuccess)
                throw Failure("the host could not initialise the effect (result " + std::to_string(result) +
                              ")");
            if (*json)
                PrintDescriptionJson(host, std::cout);
            else
                PrintDescriptionText(host, std::cout);
        });
}

} // namespace dyx
