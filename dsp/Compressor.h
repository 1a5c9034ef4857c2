#pragma once

#include "dsp/Decibels.h"
#include "dsp/SameWordLanes.h"
#include "dsp/TransferCurves.h"
#include "dsp/Truncate.h"
#include "dsp/VuFollow.h"

#include <cmath>
#include <cstdint>

#include <emmintrin.h>

namespace dyx
{

// Level detector: reads each side-chain sample through the detector curve and smooths the level
// with separate attack and release coefficients and an optional hold.
// Owners hold the concrete object by value; nothing is ever deleted through a DYXCOMP pointer, which
// is why the class needs no virtual destructor.
class DYXCOMP
{
public:
    DYXCOMP() { DYXCOMP::Init(0, 5.0, 50.0, 0.0, 44100.0); }

    virtual void Init(std::int32_t newMode, double attackMs, double releaseMs, double holdMs,
                      double newSampleRate);

    // Returns the new envelope.
    virtual double Process(double x) { return FollowLevel(DetectorLevel(x)); }

    // The detector's two halves. The curve read depends on the sample alone, so a block can read
    // all its samples first; the smoothing carries the envelope from sample to sample.
    [[gnu::always_inline]] static double DetectorLevel(double x)
    {
        // The sign bit would pick the record (the negative one for -0.0 too), but both detector
        // records hold the same header and samples, so the read is the same either way: the plain
        // |x| * scale lookup with the header known when compiling, which spares every sample the
        // choice and the header's loads.
        return LookupDetectorCurveOfMagnitude(std::fabs(x));
    }

    double FollowLevel(double level)
    {
        // A level equal to the envelope is no rise: it takes the hold and release path. Whether the
        // level rises follows the programme from sample to sample, so the paths are chosen by masks
        // and arithmetic rather than by jumps the processor would mispredict (compilers turn a plain
        // conditional choice back into a jump). While the hold is 0, as in the chain, holding
        // never happens.
        const __m128d risingMask = _mm_cmpgt_sd(_mm_set_sd(level), _mm_set_sd(envelope));
        const __m128d coef = _mm_or_pd(_mm_and_pd(risingMask, _mm_set_sd(attackCoef)),
                                       _mm_andnot_pd(risingMask, _mm_set_sd(releaseCoef)));
        const double smoothed = (envelope - level) * _mm_cvtsd_f64(coef) + level;
        const std::int32_t rising = _mm_movemask_pd(risingMask) & 1;
        const std::int32_t holding = (1 - rising) & static_cast<std::int32_t>(holdCounter < holdSamples);
        holdCounter = (holdCounter + holding) * (1 - rising);
        envelope = holding != 0 ? envelope : smoothed;
        return envelope;
    }

    // False while no hold time is set and no count runs: FollowLevel's counter then stays 0 and only
    // the smoothing remains, which SmoothWithoutHold does on the envelope held in both lanes (for
    // passes that keep it there).
    bool CanHold() const { return !(holdCounter == 0 && holdSamples <= 0); }
    [[gnu::always_inline]] static SameWordLanes SmoothWithoutHold(SameWordLanes envelope, double level,
                                                                  SameWordLanes attack, SameWordLanes release)
    {
        const SameWordLanes l = BothLanes(level);
        // The coefficient by its bits: the attack's where the level rises, else the release's
        // (release ^ (attack ^ release) is the attack).
        using Bits = decltype(l > envelope);
        const Bits chosen =
            reinterpret_cast<Bits>(release) ^
            ((l > envelope) & (reinterpret_cast<Bits>(attack) ^ reinterpret_cast<Bits>(release)));
        return (envelope - l) * reinterpret_cast<SameWordLanes>(chosen) + l;
    }

    // A coefficient of 0.01^(1/n) covers 99 % of a step in n samples.
    void SetAttack(double ms) { attackCoef = std::pow(0.01, 1.0 / (ms * sampleRate * 0.001)); }
    void SetRelease(double ms) { releaseCoef = std::pow(0.01, 1.0 / (ms * sampleRate * 0.001)); }
    void SetHold(double ms) { holdSamples = TruncateToInt32(ms / 1000.0 * sampleRate); }

    double attackCoef;
    double releaseCoef;
    double envelope;
    double sampleRate;
    std::int32_t holdCounter;
    std::int32_t holdSamples;
    std::int32_t mode; // 0, the only detector mode there is
};

// Gain computer on top of the detector: threshold, ratio and a soft knee whose width is a fraction
// of the threshold's depth below 0 dB.
class compressor : public DYXCOMP
{
public:
    compressor();

    // Returns x with the computed gain applied.
    double Process(double x) override
    {
        const double gr = ComputeGainReduction(DYXCOMP::Process(x));
        return x * std::exp(gr * kDbToLn);
    }

    // Gain reduction in dB, never above 0; an envelope of 0 (and NaN) gives 0.
    double ComputeGainReduction(double env) { return ComputeGainReduction(env, LineSlope()); }

    // The slope above the knee as ratio and limit give it.
    double LineSlope() const { return limit != 0 ? 1.0 : 1.0 - 1.0 / ratio; }

    // The same with LineSlope() computed beforehand: a pass over many samples with unchanged settings
    // divides once.
    double ComputeGainReduction(double env, double lineSlope)
    {
        const double levelDb = std::log(std::fabs(env)) * kLnToDb;
        // Refreshed on every call so that the knee's rescaling of the previous call never carries over.
        slope = lineSlope;

        double gr;
        if (kneeWidthDb > 0.0 && kneeLowDb < levelDb && levelDb < kneeHighDb)
        {
            // Quadratic knee, -slope * (level - low)^2 / (2 * width): meets the line at the upper bound.
            slope = (levelDb - kneeLowDb) / kneeWidthDb * 0.5 * slope;
            gr = (kneeLowDb - levelDb) * slope;
        }
        else
        {
            gr = (thresholdDb - levelDb) * slope;
            if (!(gr < 0.0))
            {
                gr = 0.0;
            }
        }
        computedGrDb = gr;
        return gr;
    }

    // Called every sample; an unchanged value skips the recomputation.
    void SetRatio(double r)
    {
        if (r == ratio)
        {
            return;
        }
        ratio = r;
        UpdateKneeAndSlope();
    }

    void SetThreshold(double db)
    {
        if (db == thresholdDb)
        {
            return;
        }
        thresholdDb = db;
        UpdateKneeAndSlope();
    }

    void SetKnee(double fraction)
    {
        if (fraction == knee)
        {
            return;
        }
        knee = fraction;
        UpdateKneeAndSlope();
    }

    double computedGrDb;
    double knee;
    double ratio;
    double thresholdDb;
    double kneeWidthDb;
    double kneeLowDb;
    double kneeHighDb;
    double slope;
    std::int32_t limit; // 1 turns the ratio into limiting

private:
    void UpdateKneeAndSlope()
    {
        kneeWidthDb = thresholdDb * knee * -1.0;
        kneeLowDb = thresholdDb - kneeWidthDb * 0.5;
        kneeHighDb = kneeWidthDb * 0.5 + thresholdDb;
        slope = limit != 0 ? 1.0 : 1.0 - 1.0 / ratio;
    }
};

} // namespace dyx
