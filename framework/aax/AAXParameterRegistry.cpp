/*
 * Holds the host's parameter descriptions and current values in two containers that grow together,
 * so one position addresses both. Lookups scan linearly and yield that position, or -1.
 */
#include "framework/aax/AAXParameterRegistry.h"

#include <cstring>

namespace dyx
{

void AAXParameterRegistry::Add(AAXHostParameter parameter)
{
    const double initial = parameter.taper.Constrain(parameter.defaultValue);
    mParameters.push_back(std::move(parameter));
    mValues.emplace_back(initial);
}

int AAXParameterRegistry::Find(const char* id) const
{
    if (!id)
        return -1;
    for (int i = 0; i < Count(); ++i)
    {
        if (std::strcmp(mParameters[Index(i)].id.c_str(), id) == 0)
            return i;
    }
    return -1;
}

int AAXParameterRegistry::FindParamIdx(int paramIdx) const
{
    // The master bypass is registered with index -1, so without this test a search for -1 would
    // find it.
    if (paramIdx < 0)
        return -1;
    for (int i = 0; i < Count(); ++i)
    {
        if (mParameters[Index(i)].paramIdx == paramIdx)
            return i;
    }
    return -1;
}

double AAXParameterRegistry::Normalised(int position) const
{
    return mParameters[Index(position)].taper.NormalisedFromReal(Value(position));
}

void AAXParameterRegistry::SetNormalised(int position, double normalised)
{
    // The taper limits and rounds, so only values the parameter can hold are stored.
    mValues[Index(position)].Set(mParameters[Index(position)].taper.RealFromNormalised(normalised));
}

} // namespace dyx
