/*
 * Lists a plug-in's parameters as an aligned table or a JSON array. The subcommand's callback
 * makes an instance and passes it by const reference to one of two printers, which walk the
 * parameters by index. Both printers use the same helpers for shape names, default texts and the
 * test for a declared slot, so the two forms agree on these. An undeclared slot is listed too,
 * which keeps the printed indices continuous.
 */
#include "app/commands/ParamsCommand.h"

#include "app/console/TextTable.h"
#include "framework/IPluginBase.h"
#include "framework/PlugFactory.h"
#include "framework/aax/AAXHostParameter.h"

#include <CLI/CLI.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace dyx
{

namespace
{

const ShapePowCurve* AsPowCurve(const IParam& p)
{
    // The pointer form of dynamic_cast gives null for another shape instead of throwing, so
    // callers use the result both as a test and as access to the exponent.
    return dynamic_cast<const ShapePowCurve*>(&p.GetShape());
}

std::string ShapeName(const IParam& p)
{
    if (AsPowCurve(p))
        return "pow";
    if (dynamic_cast<const ShapeExp*>(&p.GetShape()))
        return "exp";
    // This is the fallback: a shape that is neither of the two tested above is reported as linear,
    // so a new shape class needs its own test before this line.
    return "linear";
}

std::string FlagsText(const IParam& p)
{
    std::string text;
    auto add = [&text](const char* name)
    {
        // The separator goes in front of each name but the first: stepped and sign together give
        // "stepped|sign".
        if (!text.empty())
            text += '|';
        text += name;
    };
    if (p.GetFlags() & kParamNotAutomatable)
        add("not-automatable");
    if (p.GetFlags() & kParamStepped)
        add("stepped");
    if (p.GetFlags() & kParamNegateDisplay)
        add("negate");
    if (p.GetFlags() & kParamSignDisplay)
        add("sign");
    return text.empty() ? "-" : text;
}

// The plug-in is freshly made, so the current value is the default.
std::string DefaultText(const IParam& p)
{
    std::string text;
    p.FormatDisplayWithLabel(text, true);
    return text;
}

bool Declared(const IParam& p)
{
    // A slot of kind none still gets a row or entry, but without an id or a default text.
    return p.GetKind() != kParamKindNone;
}

} // namespace

void PrintParamsTable(const IPluginBase& plugin, std::ostream& out)
{
    const std::vector<std::string> header = {
        "index",   "id",    "name",  "kind",  "min",           "max",         "step",
        "default", "label", "shape", "flags", "display texts", "default text"};
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < plugin.NParams(); ++i)
    {
        const IParam& p = *plugin.GetParam(i);
        std::string shape = ShapeName(p);
        if (const ShapePowCurve* pow = AsPowCurve(p))
        {
            shape += ' ';
            shape += ShortestNumber(pow->exponent);
        }
        std::string texts;
        // Each pair is written as value="text", with a comma and a space before every pair after
        // the first.
        for (int t = 0; t < p.DisplayTextCount(); ++t)
        {
            double value = 0.;
            const char* text = p.DisplayTextAt(t, &value);
            if (t)
                texts += ", ";
            texts += ShortestNumber(value);
            texts += "=\"";
            texts += text;
            texts += '"';
        }
        // The cells must stay in the header's order, thirteen in each row, so a new column has to
        // be added in both places. A dash fills a cell that would otherwise be blank.
        rows.push_back({std::to_string(i), Declared(p) ? AAXParameterID(i) : "-",
                        Declared(p) ? std::string(p.GetName()) : "(not declared)", ParamKindName(p.GetKind()),
                        ShortestNumber(p.GetMin()), ShortestNumber(p.GetMax()), ShortestNumber(p.GetStep()),
                        ShortestNumber(p.GetDefault()), p.GetLabel()[0] ? p.GetLabel() : "-", shape,
                        FlagsText(p), texts.empty() ? "-" : texts, Declared(p) ? DefaultText(p) : "-"});
    }

    // The header goes in as the first row, so it is laid out by the same PrintTable call as the
    // data.
    rows.insert(rows.begin(), header);
    PrintTable(rows, out);
}

void PrintParamsJson(const IPluginBase& plugin, std::ostream& out)
{
    // ordered_json keeps keys in the order they are assigned, so the assignments below fix the
    // layout of each entry.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < plugin.NParams(); ++i)
    {
        const IParam& p = *plugin.GetParam(i);
        nlohmann::ordered_json entry;
        entry["index"] = i;
        // A default-constructed JSON value is null, which marks a missing id here and a missing
        // exponent below; the keys themselves are present in every entry.
        entry["id"] = Declared(p) ? nlohmann::ordered_json(AAXParameterID(i)) : nlohmann::ordered_json();
        entry["name"] = p.GetName();
        entry["kind"] = ParamKindName(p.GetKind());
        entry["min"] = p.GetMin();
        entry["max"] = p.GetMax();
        entry["step"] = p.GetStep();
        entry["default"] = p.GetDefault();
        entry["label"] = p.GetLabel();
        entry["shape"] = ShapeName(p);
        const ShapePowCurve* pow = AsPowCurve(p);
        entry["exponent"] = pow ? nlohmann::ordered_json(pow->exponent) : nlohmann::ordered_json();
        entry["stepped"] = p.IsStepped();
        // Starting from an explicit array makes a parameter without display texts print [] rather
        // than null.
        nlohmann::ordered_json texts = nlohmann::ordered_json::array();
        for (int t = 0; t < p.DisplayTextCount(); ++t)
        {
            double value = 0.;
            const char* text = p.DisplayTextAt(t, &value);
            texts.push_back({{"value", value}, {"text", text}});
        }
        entry["displayTexts"] = texts;
        entry["defaultText"] = Declared(p) ? DefaultText(p) : "";
        list.push_back(entry);
    }
    out << list.dump(2) << '\n';
}

void AddParamsCommand(CLI::App& app)
{
    // The flag is written while the command line is parsed, after this function has returned. The
    // callback's copy of the pointer keeps the bool alive until then.
    auto json = std::make_shared<bool>(false);
    CLI::App* command = app.add_subcommand("params", "List the parameters as a host sees them");
    command->add_flag("--json", *json, "Print a JSON array instead of a table");
    command->callback(
        [json]
        {
            const std::unique_ptr<IPlugInstance> plugin = MakePlugInstance(InstanceInfo{});
            if (*json)
                PrintParamsJson(*plugin, std::cout);
            else
                PrintParamsTable(*plugin, std::cout);
        });
}

} // namespace dyx
