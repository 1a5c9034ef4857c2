/*
 * Converts parameter values between a 0..1 position and the real unit along a straight line, a
 * power curve or an exponential. The first two read the range from the parameter on every call;
 * the exponential uses constants cached by Prepare, which must therefore run before any mapping
 * and again after the range changes.
 */
#include "framework/ParamShape.h"

#include "framework/IParam.h"

#include <cmath>

namespace dyx
{

std::unique_ptr<Shape> ShapeLinear::Copy() const
{
    return std::make_unique<ShapeLinear>(*this);
}

double ShapeLinear::MapToReal(double normalised, const IParam& param) const
{
    return param.GetMin() + normalised * (param.GetMax() - param.GetMin());
}

double ShapeLinear::MapToNormalised(double value, const IParam& param) const
{
    return (value - param.GetMin()) / (param.GetMax() - param.GetMin());
}

std::unique_ptr<Shape> ShapePowCurve::Copy() const
{
    return std::make_unique<ShapePowCurve>(*this);
}

double ShapePowCurve::MapToReal(double normalised, const IParam& param) const
{
    // With exponent 2 and a range of 0 to 100, position 0.5 gives 0.25 of the range, so 25.
    return param.GetMin() + std::pow(normalised, exponent) * (param.GetMax() - param.GetMin());
}

double ShapePowCurve::MapToNormalised(double value, const IParam& param) const
{
    return std::pow((value - param.GetMin()) / (param.GetMax() - param.GetMin()), 1.0 / exponent);
}

std::unique_ptr<Shape> ShapeExp::Copy() const
{
    return std::make_unique<ShapeExp>(*this);
}

void ShapeExp::Prepare(const IParam& param)
{
    // A logarithmic mapping cannot start at zero or below; such ranges start just above it.
    const double lo = param.GetMin() > 0.0 ? param.GetMin() : 1e-8;
    offset = std::log(lo);
    // For 20 to 20000 this is ln 1000, which puts position 0.5 at about 632, the geometric mean.
    scale = std::log(param.GetMax() / lo);
}

double ShapeExp::MapToReal(double normalised, const IParam&) const
{
    return std::exp(offset + normalised * scale);
}

double ShapeExp::MapToNormalised(double value, const IParam&) const
{
    return (std::log(value) - offset) / scale;
}

} // namespace dyx
