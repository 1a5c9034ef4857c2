#pragma once

#include "framework/RelaxedAtomic.h"
#include "framework/aax/AAXHostParameter.h"

#include <deque>
#include <vector>

namespace dyx
{

// The host's side of the parameters: what was registered, in registration order, and the value the
// host holds for each. Registration happens once, before audio; afterwards only the values change,
// each a single word that host threads read and write without locks.
class AAXParameterRegistry
{
public:
    // Appends a parameter; its value starts at its default.
    void Add(AAXHostParameter parameter);

    const std::vector<AAXHostParameter>& Parameters() const { return mParameters; }
    int Count() const { return static_cast<int>(mParameters.size()); }

    // Registry position of an ID (exact text) or of a plug-in parameter index; -1 when none.
    int Find(const char* id) const;
    int FindParamIdx(int paramIdx) const;

    // The host's value at a valid position, in the parameter's units and normalised.
    double Value(int position) const { return mValues[Index(position)].Get(); }
    double Normalised(int position) const;
    // Stores the value a normalised position maps to (limited to 0..1 first). NaN must be filtered
    // out by the caller.
    void SetNormalised(int position, double normalised);

private:
    static std::size_t Index(int position) { return static_cast<std::size_t>(position); }

    std::vector<AAXHostParameter> mParameters;
    // A deque never moves its elements, which atomics cannot be.
    std::deque<RelaxedAtomic<double>> mValues;
};

} // namespace dyx
