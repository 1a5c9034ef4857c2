#pragma once

#include <memory>

namespace dyx
{

class IParam;

// Maps between a parameter's normalised position (0..1) and its real value.
// Every parameter owns its own copy, so a shape may cache constants derived from its range.
class Shape
{
public:
    virtual ~Shape() = default;
    virtual std::unique_ptr<Shape> Copy() const = 0;
    virtual void Prepare(const IParam&) {}
    virtual double MapToReal(double normalised, const IParam& param) const = 0;
    virtual double MapToNormalised(double value, const IParam& param) const = 0;
};

class ShapeLinear final : public Shape
{
public:
    std::unique_ptr<Shape> Copy() const override;
    double MapToReal(double normalised, const IParam& param) const override;
    double MapToNormalised(double value, const IParam& param) const override;
};

class ShapePowCurve final : public Shape
{
public:
    explicit ShapePowCurve(double exponent) : exponent(exponent) {}
    std::unique_ptr<Shape> Copy() const override;
    double MapToReal(double normalised, const IParam& param) const override;
    double MapToNormalised(double value, const IParam& param) const override;

    double exponent;
};

class ShapeExp final : public Shape
{
public:
    std::unique_ptr<Shape> Copy() const override;
    void Prepare(const IParam& param) override;
    double MapToReal(double normalised, const IParam& param) const override;
    double MapToNormalised(double value, const IParam& param) const override;

    double scale = 1.0;
    double offset = 0.0;
};

} // namespace dyx
