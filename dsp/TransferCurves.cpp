/*
 * Stores the samples of two transfer curves once and builds, at compile time, both forms in which
 * they are read. The records carry a single-precision header and feed the general clamped read,
 * while the widened arrays feed the faster read of magnitudes. Since both forms are made from the
 * same lists and header constants, the two ways of reading interpolate between identical numbers.
 * Everything here is constant-initialised and const, so it is ready before any dynamic initialiser
 * runs and can be read from several threads without locking.
 */
#include "dsp/TransferCurves.h"

#include <cstddef>
#include <iterator>

namespace dyx
{

namespace
{

// The curves' samples, one list per curve, shared by the record for non-negative inputs and the
// record for negative ones.
// clang-format off
constexpr float kInterstageSamples[] = {
    0.0f, 0.007032952f, 0.014065782f, 0.021098359f, 0.02813054f, // 0-9
    0.035162162f, 0.042193025f, 0.049222894f, 0.05625148f, 0.063278414f,
    0.070303254f, 0.077325426f, 0.08434422f, 0.09135875f, 0.09836789f, // 10-19
    0.10537024f, 0.11236404f, 0.11934709f, 0.12631664f, 0.13326928f,
    0.14020078f, 0.14710595f, 0.15397842f, 0.16081046f, 0.16759281f, // 20-29
    0.17431445f, 0.18096258f, 0.18752247f, 0.19397762f, 0.20031011f,
    0.20650098f, 0.21253097f, 0.2183815f, 0.22403549f, 0.22947845f, // 30-39
    0.23469916f, 0.2396903f, 0.2444485f, 0.24897431f, 0.25327173f,
    0.25734764f, 0.26121113f, 0.26487282f, 0.2683442f, 0.27163723f, // 40-49
    0.27476388f, 0.27773592f, 0.28056446f, 0.28326023f, 0.28583306f,
    0.2882923f, 0.29064637f, 0.29290318f, 0.2950699f, 0.2971531f, // 50-59
    0.29915878f, 0.30109248f, 0.30295914f, 0.3047634f, 0.30650946f,
    0.30820107f, 0.3098418f, 0.31143484f, 0.31298316f, 0.3144894f, // 60-69
    0.31595612f, 0.31738558f, 0.31877992f, 0.32014108f, 0.32147083f,
    0.3227709f, 0.32404283f, 0.32528803f, 0.32650787f, 0.3277036f, // 70-79
    0.32887638f, 0.33002725f, 0.3311573f, 0.3322674f, 0.33335853f,
    0.33443144f, 0.33548695f, 0.3365258f, 0.33754867f, 0.3385562f, // 80-89
    0.33954903f, 0.34052774f, 0.34149286f, 0.34244493f, 0.34338441f,
    0.34431177f, 0.34522745f, 0.3461319f, 0.34702548f, 0.34790856f, // 90-99
    0.34878153f, 0.3496447f, 0.3504984f, 0.35134295f, 0.35217863f,
};

// At 142.143 samples per unit the last sample, index 199, is reached at an input of about 1.4, and
// larger inputs hold 0.8333206. An input of 0.01 gives index 1.42143, so the read blends 0.58 of
// sample 1 with 0.42 of sample 2 and returns about 0.00733.
constexpr float kDetectorSamples[] = {
    0.0f, 0.0051002656f, 0.010382984f, 0.015465433f, 0.020715594f, // 0-9
    0.025780076f, 0.030998701f, 0.036045104f, 0.04123315f, 0.046261378f,
    0.05141974f, 0.056429736f, 0.061559256f, 0.06655097f, 0.071652435f, // 10-19
    0.07662585f, 0.081700005f, 0.086655095f, 0.09170263f, 0.09663941f,
    0.10166098f, 0.10657946f, 0.11157567f, 0.11647588f, 0.1214473f, // 20-29
    0.12632927f, 0.13127644f, 0.13614021f, 0.14106365f, 0.14590925f,
    0.1508094f, 0.1556369f, 0.16051424f, 0.16532369f, 0.1701786f, // 30-39
    0.17497006f, 0.17980295f, 0.18457647f, 0.18938772f, 0.19414334f,
    0.19893329f, 0.20367108f, 0.20844004f, 0.21316008f, 0.21790834f, // 40-49
    0.22261068f, 0.22733854f, 0.23202324f, 0.23673096f, 0.24139808f,
    0.24608591f, 0.2507355f, 0.25540367f, 0.26003578f, 0.2646845f, // 50-59
    0.2692992f, 0.27392867f, 0.278526f, 0.28313643f, 0.28771642f,
    0.29230797f, 0.2968707f, 0.30144352f, 0.30598903f, 0.31054327f, // 60-69
    0.31507158f, 0.31960738f, 0.32411852f, 0.32863605f, 0.3331301f,
    0.3376294f, 0.34210634f, 0.34658757f, 0.35104746f, 0.3555107f, // 70-79
    0.35995355f, 0.36439893f, 0.36882472f, 0.37325227f, 0.37766108f,
    0.3820709f, 0.38646272f, 0.39085487f, 0.39522967f, 0.3996042f, // 80-89
    0.40396205f, 0.408319f, 0.41265985f, 0.41699928f, 0.42132315f,
    0.42564508f, 0.429952f, 0.43425646f, 0.43854633f, 0.44283336f, // 90-99
    0.4471062f, 0.4513758f, 0.45563164f, 0.4598838f, 0.46412256f,
    0.46835732f, 0.472579f, 0.47679633f, 0.4810009f, 0.4852008f, // 100-109
    0.4893882f, 0.49357066f, 0.49774086f, 0.50190586f, 0.5060589f,
    0.51020634f, 0.514342f, 0.51847196f, 0.52259034f, 0.52670276f, // 110-119
    0.53080374f, 0.5348985f, 0.53898203f, 0.5430592f, 0.54712516f,
    0.5511846f, 0.55523306f, 0.5592747f, 0.56330544f, 0.5673293f, // 120-129
    0.57134235f, 0.57534826f, 0.5793435f, 0.58333147f, 0.5873088f,
    0.5912787f, 0.59523803f, 0.5991898f, 0.6031311f, 0.6070646f, // 130-139
    0.6109877f, 0.614903f, 0.6188078f, 0.62270457f, 0.626591f,
    0.6304693f, 0.63433725f, 0.6381969f, 0.6420462f, 0.64588714f, // 140-149
    0.64971775f, 0.6535398f, 0.65735155f, 0.66115457f, 0.66494733f,
    0.6687313f, 0.6725049f, 0.6762696f, 0.68002397f, 0.6837693f, // 150-159
    0.68750423f, 0.69123006f, 0.69494545f, 0.69865155f, 0.7023472f,
    0.70603347f, 0.7097093f, 0.71337557f, 0.7170313f, 0.72067744f, // 160-169
    0.72431296f, 0.7279388f, 0.7315539f, 0.73515916f, 0.73875374f,
    0.74233836f, 0.74591213f, 0.74947584f, 0.75302875f, 0.75657135f, // 170-179
    0.76010305f, 0.7636244f, 0.7671347f, 0.7706346f, 0.7741234f,
    0.77760154f, 0.7810685f, 0.78452474f, 0.7879044f, 0.7911321f, // 180-189
    0.7942752f, 0.7973525f, 0.8003727f, 0.80334204f, 0.8062641f,
    0.8091421f, 0.8119781f, 0.8147741f, 0.81753135f, 0.8202513f, // 190-199
    0.8229347f, 0.82558274f, 0.82819587f, 0.8307751f, 0.8333206f,
};
// clang-format on

static_assert(std::size(kInterstageSamples) == kInterstageCurveCount);
// The inline reads in the header take their bounds from these constants and not from the lists, so
// a sample added or dropped without changing the constant has to stop the build.
static_assert(std::size(kDetectorSamples) == kDetectorCurveCount);

// Builds a record from its header values and a sample list, taking the count from the list's own
// length so that the two cannot disagree.
template <std::size_t N>
constexpr TransferCurve MakeCurve(float inMin, float reserved, float scale, const float (&samples)[N])
{
    // Interpolation needs a sample on either side, hence at least two; the upper bound keeps the
    // copy below inside the record's fixed array.
    static_assert(N >= 2 && N <= std::size(TransferCurve{}.samples));
    TransferCurve curve{inMin, reserved, scale, static_cast<std::int32_t>(N), {}};
    for (std::size_t k = 0; k < N; ++k)
    {
        curve.samples[k] = samples[k];
    }
    // Slots from N on keep the zeros of the empty initialiser: the Interstage records use 100 of
    // their 200 slots, the detector records fill them all.
    return curve;
}

} // namespace

// Header fields: inMin, reserved, scale.
constinit const TransferCurve gInterstageCurvePos =
    MakeCurve(kInterstageCurveInMin, 0.5441829562187195f, kInterstageCurveScale, kInterstageSamples);
// Only the reserved value differs from the positive record, which is why InterstageShape may skip
// the choice of record and still return the same result. A sum of 3 warps to 0.5 and index 50.985,
// reads about 0.2906 and comes out as about -0.5812; sums of about 100 and more hold the last
// sample.
constinit const TransferCurve gInterstageCurveNeg =
    MakeCurve(kInterstageCurveInMin, 2.201777935028076f, kInterstageCurveScale, kInterstageSamples);
constinit const TransferCurve gDetectorCurvePos =
    MakeCurve(kDetectorCurveInMin, 0.8333209753036499f, kDetectorCurveScale, kDetectorSamples);
constinit const TransferCurve gDetectorCurveNeg =
    MakeCurve(kDetectorCurveInMin, 0.8333209753036499f, kDetectorCurveScale, kDetectorSamples);

// The order is fixed by InterstageShapeThroughRecords, which indexes with 1 for a negative sum and
// 0 otherwise.
constinit const TransferCurve* const gInterstageCurves[2] = {&gInterstageCurvePos, &gInterstageCurveNeg};

namespace
{

// Every float is exactly representable as a double, so converting here gives the same factors as
// the cast ReadCurveSamples makes on each read, and the two reads can agree bit for bit.
template <std::size_t N> constexpr std::array<double, N> Widen(const float (&samples)[N])
{
    std::array<double, N> wide{};
    for (std::size_t k = 0; k < wide.size(); ++k)
        wide[k] = samples[k];
    return wide;
}

} // namespace

// The array's length is part of its type and sets the point where ReadCurveOfMagnitude stops
// interpolating: index 199 here, index 99 for the Interstage curve.
constinit const std::array<double, kDetectorCurveCount> gDetectorCurveWide = Widen(kDetectorSamples);
constinit const std::array<double, kInterstageCurveCount> gInterstageCurveWide = Widen(kInterstageSamples);

} // namespace dyx
