#pragma once

#include "framework/ParamShape.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dyx
{

enum ParamKind : int
{
    kParamKindNone = 0,
    kParamKindBool = 1,
    kParamKindInt = 2,
    kParamKindEnum = 3,
    kParamKindFloat = 4,
};

enum ParamFlags : int
{
    kParamNoFlags = 0,
    kParamNotAutomatable = 1,
    kParamStepped = 2,
    kParamNegateDisplay = 4,
    kParamSignDisplay = 8,
};

inline constexpr int kParamUnitCustom = 21;
inline constexpr int kParamTextLength = 32; // characters including the terminating NUL

// The name of a kind as hosts and tools print it: "none", "bool", "int", "enum", "float".
const char* ParamKindName(int kind);

// One parameter: its declaration (fixed after the constructor of the plug-in) and one atomic
// real value, the only field that changes afterwards.
class IParam
{
public:
    using DisplayFormatter = std::function<void(double value, std::string& output)>;

    struct DisplayText
    {
        double value;
        char text[kParamTextLength];
    };

    IParam();
    IParam(const IParam&) = delete;
    IParam& operator=(const IParam&) = delete;

    // Declaration
    void DefineFloat(const char* name, double defaultValue, double minimum, double maximum, double step,
                     const char* label = "", int flags = kParamNoFlags, const char* group = "",
                     const Shape& shape = ShapeLinear(), int unit = kParamUnitCustom,
                     DisplayFormatter displayFormatter = nullptr);
    void DefineInt(const char* name, int defaultValue, int minimum, int maximum, const char* label = "",
                   int flags = kParamNoFlags, const char* group = "");
    void DefineEnum(const char* name, int defaultValue, int count, const char* label, int flags,
                    const char* group, const std::vector<const char*>& texts);
    void DefineBool(const char* name, bool defaultOn, const char* label = "", int flags = kParamNoFlags,
                    const char* group = "", const char* offText = "off", const char* onText = "on");
    void AddDisplayText(double value, const char* text);
    // A sentence saying what the parameter does, in a user's words, for hosts that show one (a
    // generic control's tooltip). Kept as given: a string that lives as long as the program.
    void SetDescription(const char* description) { mDescription = description ? description : ""; }

    // Values. A NaN is never stored: it leaves the value as it was.
    double LimitValue(double x) const;
    void SetValue(double x);
    double GetValue() const { return mValue.load(); }
    double NormaliseValue(double x) const;
    double RealFromNormalised(double normalised) const;
    void SetNormalisedValue(double normalised) { SetValue(RealFromNormalised(normalised)); }
    double GetNormalisedValue() const { return NormaliseValue(GetValue()); }

    // Text
    void FormatDisplay(double x, bool xIsNormalised, std::string& output, bool useDisplayTexts = true) const;
    void FormatDisplayWithLabel(std::string& output, bool useDisplayTexts = true) const;
    const char* FindDisplayText(double x) const;
    int DisplayTextCount() const { return static_cast<int>(mDisplayTexts.size()); }
    const char* DisplayTextAt(int index, double* outValue = nullptr) const;
    const char* EffectiveLabel() const;
    double ParseDisplay(const char* text) const;

    // Declaration fields
    int GetKind() const { return mKind; }
    int GetUnit() const { return mUnit; }
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }
    double GetRange() const { return mMax - mMin; }
    double GetStep() const { return mStep; }
    double GetDefault() const { return mDefault; }
    int GetDisplayPrecision() const { return mDisplayPrecision; }
    int GetFlags() const { return mFlags; }
    bool IsStepped() const { return (mFlags & kParamStepped) != 0; }
    bool IsAutomatable() const { return (mFlags & kParamNotAutomatable) == 0; }
    const char* GetName() const { return mName; }
    const char* GetLabel() const { return mLabel; }
    const char* GetGroup() const { return mGroup; }
    const char* GetDescription() const { return mDescription; }
    const Shape& GetShape() const { return *mShape; }

private:
    int mKind = kParamKindNone;
    int mUnit = kParamUnitCustom;
    std::atomic<double> mValue{0.0};
    double mMin = 0.0;
    double mMax = 1.0;
    double mStep = 1.0;
    double mDefault = 0.0;
    int mDisplayPrecision = 0;
    int mFlags = kParamNoFlags;
    char mName[kParamTextLength] = {};
    char mLabel[kParamTextLength] = {};
    char mGroup[kParamTextLength] = {};
    const char* mDescription = "";
    std::unique_ptr<Shape> mShape;
    DisplayFormatter mDisplayFormatter;
    std::vector<DisplayText> mDisplayTexts;
};

} // namespace dyx
