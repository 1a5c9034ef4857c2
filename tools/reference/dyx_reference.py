#!/usr/bin/env python3
"""Reference model of DYX's audio side, written for reading rather than speed.

It renders exactly what the plug-in's chain renders, sample for sample and bit for bit, so that the
C++ chain can be held to it however much that chain is optimised. Python floats are IEEE doubles and
math.tan/exp/log/pow call the same C library as the plug-in; single-precision rounding is done through
struct, which rounds to nearest-even like a C cast. Every expression keeps the plug-in's operation
order: floating-point arithmetic is not associative, so an innocent-looking regrouping changes bits.

Usage:
    dyx_reference.py JOB.json INPUT.f64 OUTPUT.f64 REPORT.json

JOB.json:
    {"sample_rate": 44100,
     "blocks": [{"frames": 512, "params": {"Input": 24, "Ratio": 1}, "reset": false,
                 "sample_rate": 48000}, ...]}
    Before each block its optional "sample_rate" is set, then ResetProcessing runs if "reset" is
    true, then each parameter (by its display name, real value) is set and announced. The object
    is prepared first as a host prepares it: every parameter at its default reaches
    OnParamChange, the job's sample rate is set and ResetProcessing runs.
INPUT.f64:
    four channels of float64 (little-endian), one after another, each as long as the blocks'
    frames added up: main left, main right, side-chain left, side-chain right.
OUTPUT.f64:
    the two output channels, left then right, in the same layout.
REPORT.json:
    {"blocks": [{"latency": 64, "meter": "0x1.f5c28f5c28f5cp-1"}, ...]}, read after each block: the
    reported latency and the published meter reading, written as an exact hexadecimal float.
"""

import array
import json
import math
import struct
import sys

# ---------------------------------------------------------------------------------------------
# Arithmetic helpers: what a C cast or a C math function would give where Python would raise.
# ---------------------------------------------------------------------------------------------

INT32_MIN = -(2**31)


def to_single(x):
    """Rounds a double to single precision (nearest-even); overflow gives a signed infinity."""
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def truncate_to_int32(x):
    """Truncates toward zero; a NaN or a value that no 32-bit integer holds gives INT32_MIN,
    as the processor's conversion instruction does."""
    if math.isnan(x) or not (-2147483649.0 < x < 2147483648.0):
        return INT32_MIN
    return int(x)


def c_log(x):
    """Natural logarithm with C's results at the edges: log(0) = -inf, log(negative) = NaN."""
    if x == 0.0:
        return -math.inf
    if x < 0.0:
        return math.nan
    return math.log(x)


def c_exp(x):
    """e^x with C's overflow to +inf."""
    try:
        return math.exp(x)
    except OverflowError:
        return math.inf


def c_pow(base, exponent):
    """base^exponent with C's overflow to +inf."""
    try:
        return math.pow(base, exponent)
    except OverflowError:
        return math.inf


def sign_bit_set(x):
    return math.copysign(1.0, x) < 0.0


# ---------------------------------------------------------------------------------------------
# Constants, exactly as the plug-in writes them.
# ---------------------------------------------------------------------------------------------

PI = 3.141592653589793
DB_PER_NEPER = 8.685889638065037  # natural logarithm to dB
NEPER_PER_DB = 0.1151292546497  # dB to natural exponent
LN_ONE_PERCENT = -4.60517018599  # ln 0.01

SC_HIGHPASS_OFFSET_HZ = 80.0
SC_HIGHPASS_Q = 0.707
IN_BANDPASS_HZ = 5000.0
IN_BANDPASS_Q = 0.001
PEAK_Q = 0.407
HIGH_PEAK_HZ = 10000.0
INTERSTAGE_DIVISOR_OFFSET = 3.0
INTERSTAGE_OUTPUT_FACTOR = 2.0
MONO_SUM_FACTOR = 0.5
KNEE_FRACTION = 0.2
DRY_DELAY_LENGTH = 64
OVERSAMPLING_GAIN = 2.0
OVERSAMPLING_LATENCY = 64
ANTI_DENORMAL = 1e-15

# RenderBlock is driven with both output slots connected (the stereo layout).
CONNECTED_OUTPUTS = 2


# ---------------------------------------------------------------------------------------------
# Transfer curves: sampled, read with clamped linear interpolation.
# ---------------------------------------------------------------------------------------------

INTERSTAGE_SAMPLES = [
    0, 0.007032952, 0.014065782, 0.021098359, 0.02813054, 0.035162162, 0.042193025, 0.049222894,
    0.05625148, 0.063278414, 0.070303254, 0.077325426, 0.08434422, 0.09135875, 0.09836789, 0.10537024,
    0.11236404, 0.11934709, 0.12631664, 0.13326928, 0.14020078, 0.14710595, 0.15397842, 0.16081046,
    0.16759281, 0.17431445, 0.18096258, 0.18752247, 0.19397762, 0.20031011, 0.20650098, 0.21253097,
    0.2183815, 0.22403549, 0.22947845, 0.23469916, 0.2396903, 0.2444485, 0.24897431, 0.25327173,
    0.25734764, 0.26121113, 0.26487282, 0.2683442, 0.27163723, 0.27476388, 0.27773592, 0.28056446,
    0.28326023, 0.28583306, 0.2882923, 0.29064637, 0.29290318, 0.2950699, 0.2971531, 0.29915878,
    0.30109248, 0.30295914, 0.3047634, 0.30650946, 0.30820107, 0.3098418, 0.31143484, 0.31298316,
    0.3144894, 0.31595612, 0.31738558, 0.31877992, 0.32014108, 0.32147083, 0.3227709, 0.32404283,
    0.32528803, 0.32650787, 0.3277036, 0.32887638, 0.33002725, 0.3311573, 0.3322674, 0.33335853,
    0.33443144, 0.33548695, 0.3365258, 0.33754867, 0.3385562, 0.33954903, 0.34052774, 0.34149286,
    0.34244493, 0.34338441, 0.34431177, 0.34522745, 0.3461319, 0.34702548, 0.34790856, 0.34878153,
    0.3496447, 0.3504984, 0.35134295, 0.35217863,
]

DETECTOR_SAMPLES = [
    0, 0.0051002656, 0.010382984, 0.015465433, 0.020715594, 0.025780076, 0.030998701, 0.036045104,
    0.04123315, 0.046261378, 0.05141974, 0.056429736, 0.061559256, 0.06655097, 0.071652435, 0.07662585,
    0.081700005, 0.086655095, 0.09170263, 0.09663941, 0.10166098, 0.10657946, 0.11157567, 0.11647588,
    0.1214473, 0.12632927, 0.13127644, 0.13614021, 0.14106365, 0.14590925, 0.1508094, 0.1556369,
    0.16051424, 0.16532369, 0.1701786, 0.17497006, 0.17980295, 0.18457647, 0.18938772, 0.19414334,
    0.19893329, 0.20367108, 0.20844004, 0.21316008, 0.21790834, 0.22261068, 0.22733854, 0.23202324,
    0.23673096, 0.24139808, 0.24608591, 0.2507355, 0.25540367, 0.26003578, 0.2646845, 0.2692992,
    0.27392867, 0.278526, 0.28313643, 0.28771642, 0.29230797, 0.2968707, 0.30144352, 0.30598903,
    0.31054327, 0.31507158, 0.31960738, 0.32411852, 0.32863605, 0.3331301, 0.3376294, 0.34210634,
    0.34658757, 0.35104746, 0.3555107, 0.35995355, 0.36439893, 0.36882472, 0.37325227, 0.37766108,
    0.3820709, 0.38646272, 0.39085487, 0.39522967, 0.3996042, 0.40396205, 0.408319, 0.41265985,
    0.41699928, 0.42132315, 0.42564508, 0.429952, 0.43425646, 0.43854633, 0.44283336, 0.4471062,
    0.4513758, 0.45563164, 0.4598838, 0.46412256, 0.46835732, 0.472579, 0.47679633, 0.4810009,
    0.4852008, 0.4893882, 0.49357066, 0.49774086, 0.50190586, 0.5060589, 0.51020634, 0.514342,
    0.51847196, 0.52259034, 0.52670276, 0.53080374, 0.5348985, 0.53898203, 0.5430592, 0.54712516,
    0.5511846, 0.55523306, 0.5592747, 0.56330544, 0.5673293, 0.57134235, 0.57534826, 0.5793435,
    0.58333147, 0.5873088, 0.5912787, 0.59523803, 0.5991898, 0.6031311, 0.6070646, 0.6109877,
    0.614903, 0.6188078, 0.62270457, 0.626591, 0.6304693, 0.63433725, 0.6381969, 0.6420462,
    0.64588714, 0.64971775, 0.6535398, 0.65735155, 0.66115457, 0.66494733, 0.6687313, 0.6725049,
    0.6762696, 0.68002397, 0.6837693, 0.68750423, 0.69123006, 0.69494545, 0.69865155, 0.7023472,
    0.70603347, 0.7097093, 0.71337557, 0.7170313, 0.72067744, 0.72431296, 0.7279388, 0.7315539,
    0.73515916, 0.73875374, 0.74233836, 0.74591213, 0.74947584, 0.75302875, 0.75657135, 0.76010305,
    0.7636244, 0.7671347, 0.7706346, 0.7741234, 0.77760154, 0.7810685, 0.78452474, 0.7879044,
    0.7911321, 0.7942752, 0.7973525, 0.8003727, 0.80334204, 0.8062641, 0.8091421, 0.8119781,
    0.8147741, 0.81753135, 0.8202513, 0.8229347, 0.82558274, 0.82819587, 0.8307751, 0.8333206,
]


class TransferCurve:
    """A curve stored as single-precision samples; its header values act widened to double."""

    def __init__(self, in_min, scale, samples):
        self.in_min = to_single(in_min)
        self.scale = to_single(scale)
        self.count = len(samples)
        self.samples = [to_single(s) for s in samples]

    def read_at_index(self, idx):
        i = truncate_to_int32(idx)
        if i < 0:
            return self.samples[0]
        if i >= self.count - 1:
            return self.samples[self.count - 1]
        f = idx - i
        return self.samples[i] * (1 - f) + self.samples[i + 1] * f

    def lookup(self, v):
        return self.read_at_index((v - self.in_min) * self.scale)


# Both records of a pair hold the same samples, so each curve is odd-symmetric.
INTERSTAGE_CURVES = [
    TransferCurve(0.0, 101.97, INTERSTAGE_SAMPLES),  # inputs >= 0 (and NaN)
    TransferCurve(0.0, 101.97, INTERSTAGE_SAMPLES),  # inputs < 0
]
DETECTOR_CURVE_POS = TransferCurve(0.0, 142.143, DETECTOR_SAMPLES)
DETECTOR_CURVE_NEG = TransferCurve(0.0, 142.143, DETECTOR_SAMPLES)


def interstage_shape(s):
    """Warps the side-chain sum onto [0, 1), reads the saturation curve and inverts polarity."""
    a = abs(s) / (abs(s) + INTERSTAGE_DIVISOR_OFFSET)
    v = INTERSTAGE_CURVES[1 if s < 0 else 0].lookup(a)
    # The sign of -s, so that +0 gives -2v and -0 gives +2v.
    return math.copysign(INTERSTAGE_OUTPUT_FACTOR * v, -s)


# ---------------------------------------------------------------------------------------------
# Biquad: bilinear-transform coefficients, transposed direct form II, single-precision I/O.
# ---------------------------------------------------------------------------------------------

BIQUAD_HIGHPASS = 1
BIQUAD_BANDPASS = 2
BIQUAD_PEAK = 4


class Biquad:
    """The three response types the chain sets; a new filter passes its input through."""

    def __init__(self):
        self.type = 0
        self.a0, self.a1, self.a2, self.b1, self.b2 = 1.0, 0.0, 0.0, 0.0, 0.0
        self.freq, self.Q, self.gain_db = 0.5, 0.707, 0.0
        self.z1, self.z2 = 0.0, 0.0

    def set_biquad(self, type_, freq, Q, gain_db):
        """New settings and coefficients; the state words are kept."""
        self.type, self.freq, self.Q, self.gain_db = type_, freq, Q, gain_db
        self.calc_coefficients()

    def calc_coefficients(self):
        K = math.tan(PI * self.freq)
        Q = self.Q
        V = c_pow(10, abs(self.gain_db) / 20)
        N = 1 / (1 + K / Q + K * K)
        if self.type == BIQUAD_HIGHPASS:
            self.a0 = N
            self.a1 = -2 * self.a0
            self.a2 = self.a0
            self.b1 = 2 * (K * K - 1) * N
            self.b2 = (1 - K / Q + K * K) * N
        elif self.type == BIQUAD_BANDPASS:
            self.a0 = K / Q * N
            self.a1 = 0.0
            self.a2 = -self.a0
            self.b1 = 2 * (K * K - 1) * N
            self.b2 = (1 - K / Q + K * K) * N
        elif self.type == BIQUAD_PEAK:
            if self.gain_db >= 0:  # boost; -0.0 counts as a boost
                self.a0 = (1 + V * K / Q + K * K) * N
                self.a1 = 2 * (K * K - 1) * N
                self.a2 = (1 - V * K / Q + K * K) * N
                self.b1 = self.a1
                self.b2 = (1 - K / Q + K * K) * N
            else:  # cut: the boost's numerator and denominator swapped
                M = 1 / (1 + V * K / Q + K * K)
                self.a0 = (1 + K / Q + K * K) * M
                self.a1 = 2 * (K * K - 1) * M
                self.a2 = (1 - K / Q + K * K) * M
                self.b1 = self.a1
                self.b2 = (1 - V * K / Q + K * K) * M
        else:
            raise ValueError("the chain sets no biquad of type %d" % self.type)

    def process(self, x):
        """One single-precision sample in, one out; the arithmetic in between is double."""
        x = to_single(x)
        out = x * self.a0 + self.z1
        self.z1 = x * self.a1 + self.z2 - self.b1 * out
        self.z2 = x * self.a2 - self.b2 * out
        return to_single(out)


# ---------------------------------------------------------------------------------------------
# Compressor: detector (attack/release/hold over the detector curve) and gain computer.
# ---------------------------------------------------------------------------------------------


def one_percent_coefficient(ms, sample_rate):
    """A one-pole coefficient that covers 99 % of a step in `ms` milliseconds."""
    return c_pow(0.01, 1 / (ms * sample_rate * 0.001))


class Compressor:
    def __init__(self):
        self.init(0, 5.0, 50.0, 0.0, 44100.0)
        self.computed_gr_db = 0.0
        self.knee = 0.0
        self.ratio = 4.0
        self.threshold_db = 0.0
        self.knee_width_db = -0.0
        self.knee_low_db = 0.0
        self.knee_high_db = 0.0
        self.slope = 0.75
        self.limit = 0

    def init(self, mode, attack_ms, release_ms, hold_ms, sample_rate):
        self.mode = mode
        self.sample_rate = sample_rate
        self.attack_coef = one_percent_coefficient(attack_ms, sample_rate)
        self.release_coef = one_percent_coefficient(release_ms, sample_rate)
        self.envelope = 0.0
        self.hold_counter = 0
        self.hold_samples = truncate_to_int32(hold_ms / 1000 * sample_rate)

    def detect(self, x):
        """Reads the level through the detector curve and smooths it; returns the envelope."""
        curve = DETECTOR_CURVE_NEG if sign_bit_set(x) else DETECTOR_CURVE_POS
        level = curve.read_at_index(abs(x) * curve.scale)
        if level > self.envelope:
            self.hold_counter = 0
            self.envelope = (self.envelope - level) * self.attack_coef + level
        elif self.hold_counter < self.hold_samples:
            self.hold_counter += 1
        else:
            self.envelope = (self.envelope - level) * self.release_coef + level
        return self.envelope

    def straight_slope(self):
        return 1.0 if self.limit != 0 else 1 - 1 / self.ratio

    def compute_gain_reduction(self, envelope):
        """Gain reduction in dB (0 or negative), quadratic inside the soft knee."""
        level_db = c_log(abs(envelope)) * DB_PER_NEPER
        self.slope = self.straight_slope()
        if self.knee_width_db > 0 and self.knee_low_db < level_db < self.knee_high_db:
            self.slope = (level_db - self.knee_low_db) / self.knee_width_db * 0.5 * self.slope
            gr = (self.knee_low_db - level_db) * self.slope
        else:
            gr = (self.threshold_db - level_db) * self.slope
            if not gr < 0:  # silence (gr = +inf) and NaN too
                gr = 0.0
        self.computed_gr_db = gr
        return gr

    def set_attack(self, ms):
        self.attack_coef = one_percent_coefficient(ms, self.sample_rate)

    def set_release(self, ms):
        self.release_coef = one_percent_coefficient(ms, self.sample_rate)

    def set_hold(self, ms):
        self.hold_samples = truncate_to_int32(ms / 1000 * self.sample_rate)

    def set_ratio(self, ratio):
        if ratio != self.ratio:
            self.ratio = ratio
            self.recompute_knee()

    def set_threshold(self, db):
        if db != self.threshold_db:
            self.threshold_db = db
            self.recompute_knee()

    def set_knee(self, fraction):
        if fraction != self.knee:
            self.knee = fraction
            self.recompute_knee()

    def recompute_knee(self):
        self.knee_width_db = self.threshold_db * self.knee * -1
        self.knee_low_db = self.threshold_db - self.knee_width_db * 0.5
        self.knee_high_db = self.knee_width_db * 0.5 + self.threshold_db
        self.slope = self.straight_slope()


def vu_follow(state, x, sample_rate):
    """The needle's follower: aims 1.25 % beyond its input. Returns the new state."""
    c = c_exp(LN_ONE_PERCENT / (sample_rate * 0.3))
    t = abs(x)
    if t > state:
        t = t * 1.0125
    else:
        t = t * 0.9875
    return (state - t) * c + t


# ---------------------------------------------------------------------------------------------
# Oversampling: 129-tap half-band FIR, and the dry path's matching delay.
# ---------------------------------------------------------------------------------------------

# Taps h[64 - k] for odd k = 1, 3, ..., 63 (the response is symmetric about tap 64).
HALFBAND_ODD_TAPS = [
    0.317956, -0.105047, 0.061915, -0.043056, 0.032309, -0.025272, 0.020254, -0.01647, 0.013505,
    -0.011119, 0.009163, -0.007542, 0.006187, -0.005051, 0.004099, -0.003301, 0.002635, -0.002082,
    0.001627, -0.001255, 0.000954, -0.000713, 0.000524, -0.000377, 0.000264, -0.00018, 0.000118,
    -0.000075, 0.000045, -0.000025, 0.000012, -0.000005,
]


def halfband_first_half():
    h = [0.0] * 65
    h[64] = 0.5
    for n, tap in enumerate(HALFBAND_ODD_TAPS):
        h[64 - (2 * n + 1)] = tap
    return h


HALFBAND_COEFFS = halfband_first_half()  # h[0] .. h[64]; h[0] = 0


class HalfbandFir:
    TAPS = 129

    def __init__(self):
        self.anti_denormal = ANTI_DENORMAL
        self.clear()

    def clear(self):
        """Empties the line; the offset keeps its sign."""
        self.line = [0.0] * self.TAPS

    def process(self, x):
        # The offset flips every call, which puts it at Nyquist, where the filter removes it.
        self.anti_denormal = -self.anti_denormal
        d = self.anti_denormal
        self.line.pop()
        self.line.insert(0, x + d)
        # Mirrored taps share a coefficient; summed strictly in this order (not with sum(), whose
        # float summation is compensated in newer Pythons).
        acc = 0.0
        for j in range(64):
            acc += HALFBAND_COEFFS[j] * (self.line[j] + self.line[128 - j])
        acc += HALFBAND_COEFFS[64] * self.line[64]
        return acc - d


class DryDelay:
    CAPACITY = 44100

    def __init__(self):
        self.position = 0
        self.last_out = 0.0
        self.buffer = [0.0] * self.CAPACITY
        self.gain = to_single(1.0)

    def process(self, x, length):
        if self.position >= length:
            self.position = 0
        self.last_out = self.buffer[self.position]
        self.buffer[self.position] = self.gain * x
        self.position += 1
        return self.last_out


# ---------------------------------------------------------------------------------------------
# The plug-in's audio side.
# ---------------------------------------------------------------------------------------------

# Parameter indices and display names.
K_INPUT, K_OUTPUT, K_ATTACK, K_RELEASE, K_RATIO, K_HIGHPASS, K_MIX = range(7)
K_MID_FREQ, K_MID_GAIN, K_HIGH_FREQ, K_METER, K_BYPASS, K_INTERSTAGE, K_OVERSAMPLING = range(7, 14)
K_SIDECHAIN = 14

PARAMETERS = {  # name: (index, default)
    "Input": (K_INPUT, 0.0),
    "Output": (K_OUTPUT, 0.0),
    "Attack": (K_ATTACK, 0.5),
    "Release": (K_RELEASE, 100.0),
    "Ratio": (K_RATIO, 0.0),
    "Highpass Filter": (K_HIGHPASS, 20.0),
    "Mix": (K_MIX, 100.0),
    "Mid Freq": (K_MID_FREQ, 500.0),
    "Mid Gain": (K_MID_GAIN, 0.0),
    "High Frequency": (K_HIGH_FREQ, 0.0),
    "Bypass": (K_BYPASS, 1.0),
    "Interstage": (K_INTERSTAGE, 0.0),
    "Oversampling": (K_OVERSAMPLING, 0.0),
    "Sidechain": (K_SIDECHAIN, 0.0),
}

RATIOS = {0: 2.0, 1: 4.0, 2: 8.0, 3: 12.0}


def add_harmonics(x, p1, p2):
    """x + (x^3 + x^2) * 10^-0.75 * 10^-2.25, the two factors applied one after the other."""
    q = x * x
    c = q * x
    r = (c + q) * p1 * p2
    return r + x


class DYX:
    def __init__(self):
        # Cached parameter values: unset until OnParamChange writes them.
        self.input_db = self.output_factor = self.attack_ms = self.release_ms = None
        self.ratio = self.highpass_hz = self.mix = None
        self.mid_freq_hz = self.mid_gain_db = self.high_freq_db = None
        self.bypass = self.interstage = self.oversample_factor = self.sidechain = None
        self.oversample_latency = None

        self.sample_rate = 44100.0
        self.latency = 0
        self.published_meter = 0.0

        self.current_gain = None
        self.meter_value = 0.0
        self.meter_state = 1.0
        self.compressor = Compressor()
        self.gain_reduction_db = 0.0
        self.sc_highpass = Biquad()
        self.in_bandpass_l = Biquad()
        self.in_bandpass_r = Biquad()
        self.sc_mid_peak = Biquad()
        self.sc_high_peak = Biquad()
        self.upsampler_l = HalfbandFir()
        self.downsampler_l = HalfbandFir()
        self.upsampler_r = HalfbandFir()
        self.downsampler_r = HalfbandFir()
        self.dry_delay_l = DryDelay()
        self.dry_delay_r = DryDelay()
        self.anti_denormal_offset = ANTI_DENORMAL

    # -- parameters --------------------------------------------------------------------------

    def on_param_change(self, index, v):
        n = truncate_to_int32(v)
        if index == K_INPUT:
            self.input_db = v
        elif index == K_OUTPUT:
            self.output_factor = c_pow(10, v / 20)
        elif index == K_ATTACK:
            self.attack_ms = v
        elif index == K_RELEASE:
            self.release_ms = v
        elif index == K_RATIO:
            self.ratio = RATIOS.get(n, self.ratio)
        elif index == K_HIGHPASS:
            self.highpass_hz = v
        elif index == K_MIX:
            self.mix = v / 100
        elif index == K_MID_FREQ:
            self.mid_freq_hz = v
        elif index == K_MID_GAIN:
            self.mid_gain_db = v
        elif index == K_HIGH_FREQ:
            self.high_freq_db = v
        elif index == K_BYPASS and n in (0, 1):
            self.bypass = n
        elif index == K_INTERSTAGE and n in (0, 1):
            self.interstage = n
        elif index == K_OVERSAMPLING and n in (0, 1):
            self.oversample_factor = 2 if n == 1 else 0
            self.oversample_latency = OVERSAMPLING_LATENCY if n == 1 else 0
        elif index == K_SIDECHAIN and n in (0, 1):
            self.sidechain = n

    # -- reset -------------------------------------------------------------------------------

    def reset_processing(self):
        comp = self.compressor
        comp.init(0, 10.0, 100.0, 0.0, self.sample_rate)
        comp.limit = 0
        comp.knee = 10.0
        comp.ratio = 10.0
        comp.knee_width_db = -0.0
        comp.computed_gr_db = 0.0
        comp.threshold_db = 0.0
        comp.knee_low_db = 0.0
        comp.knee_high_db = 0.0
        comp.slope = 0.9
        for fir in (self.upsampler_l, self.downsampler_l, self.upsampler_r, self.downsampler_r):
            fir.clear()
        # The delay buffers keep their contents: only the read/write position restarts.
        for delay in (self.dry_delay_l, self.dry_delay_r):
            delay.position = 0
            delay.last_out = 0.0

    def report_latency(self, latency):
        self.latency = latency

    # -- one block ---------------------------------------------------------------------------

    def set_up_filters(self):
        fs = self.sample_rate
        self.sc_highpass.set_biquad(
            BIQUAD_HIGHPASS, (self.highpass_hz + SC_HIGHPASS_OFFSET_HZ) / fs, SC_HIGHPASS_Q, 0.0
        )
        self.in_bandpass_l.set_biquad(BIQUAD_BANDPASS, IN_BANDPASS_HZ / fs, IN_BANDPASS_Q, 0.0)
        self.in_bandpass_r.set_biquad(BIQUAD_BANDPASS, IN_BANDPASS_HZ / fs, IN_BANDPASS_Q, 0.0)
        self.sc_mid_peak.set_biquad(BIQUAD_PEAK, self.mid_freq_hz / fs, PEAK_Q, self.mid_gain_db)
        self.sc_high_peak.set_biquad(BIQUAD_PEAK, HIGH_PEAK_HZ / fs, PEAK_Q, -self.high_freq_db)

    def render_block(self, inputs, outputs, frames):
        """inputs: four channel lists (main L, R, side-chain L, R); outputs: two channel lists.
        Sample i of the block is inputs[c][i] / outputs[c][i]."""
        self.set_up_filters()
        if self.bypass == 0:
            self.pass_through(inputs, outputs, frames)
            return
        p1 = c_pow(10, -0.75)
        p2 = c_pow(10, -2.25)
        for i in range(frames):
            self.render_frame(inputs, outputs, i, p1, p2)
        self.published_meter = self.meter_value
        wanted = self.oversample_latency * self.bypass
        if wanted != self.latency:
            self.report_latency(wanted)

    def pass_through(self, inputs, outputs, frames):
        for i in range(frames):
            for c in range(CONNECTED_OUTPUTS):
                outputs[c][i] = inputs[c][i]
        if self.latency != 0:
            self.report_latency(0)
        self.published_meter = 0.0

    def render_frame(self, inputs, outputs, i, p1, p2):
        comp = self.compressor

        # Anti-denormal offset: flips before use, added here and removed at the output.
        self.anti_denormal_offset = -self.anti_denormal_offset
        g = self.anti_denormal_offset

        # Input stage: wide band-pass (a DC blocker) and the first colouring.
        s_l = add_harmonics(self.in_bandpass_l.process(to_single(inputs[0][i] + g)), p1, p2)
        s_r = add_harmonics(self.in_bandpass_r.process(to_single(inputs[1][i] + g)), p1, p2)

        # Side-chain source.
        if self.sidechain == 0:
            sc_l, sc_r = s_l, s_r
        else:
            sc_l, sc_r = inputs[2][i], inputs[3][i]

        # Side-chain sum, plain or through the Interstage curve.
        if self.interstage == 0:
            d = to_single((sc_r + sc_l) * MONO_SUM_FACTOR)
        else:
            d = to_single(interstage_shape(sc_r + sc_l))

        # Side-chain filters.
        d = self.sc_high_peak.process(self.sc_mid_peak.process(self.sc_highpass.process(d)))

        # Detector and gain computer.
        env = comp.detect(d)
        self.gain_reduction_db = comp.compute_gain_reduction(env)

        # Parameter follow-up: acts from the next sample on.
        comp.set_attack(self.attack_ms)
        comp.set_release(self.release_ms)
        comp.set_hold(0.0)
        comp.set_ratio(self.ratio)
        comp.set_threshold(-self.input_db)
        comp.set_knee(KNEE_FRACTION)

        self.current_gain = c_exp(self.gain_reduction_db * NEPER_PER_DB)

        # Gain stage with the second colouring, at the base rate or oversampled.
        if self.oversample_factor == 0:
            p_l = add_harmonics(s_l * self.current_gain, p1, p2)
            p_r = add_harmonics(s_r * self.current_gain, p1, p2)
            dry_l, dry_r = inputs[0][i], inputs[1][i]
        else:
            p_l = self.oversampled_gain_stage(self.upsampler_l, self.downsampler_l, s_l, p1, p2)
            p_r = self.oversampled_gain_stage(self.upsampler_r, self.downsampler_r, s_r, p1, p2)
            dry_l = self.dry_delay_l.process(inputs[0][i], DRY_DELAY_LENGTH)
            dry_r = self.dry_delay_r.process(inputs[1][i], DRY_DELAY_LENGTH)
        wet_l = self.output_factor * p_l
        wet_r = self.output_factor * p_r

        # Mix.
        mix_l = (1 - self.mix) * dry_l + self.mix * wet_l
        mix_r = (1 - self.mix) * dry_r + self.mix * wet_r

        # Output.
        if self.bypass == 1:
            outputs[0][i] = mix_l - g
            outputs[1][i] = mix_r - g
        else:
            outputs[0][i] = inputs[0][i]
            outputs[1][i] = inputs[1][i]

        # Meter.
        target = c_exp(self.gain_reduction_db * NEPER_PER_DB) if self.bypass == 1 else 0.0
        self.meter_state = vu_follow(self.meter_state, target, self.sample_rate)
        self.meter_value = self.meter_state

    def oversampled_gain_stage(self, upsampler, downsampler, s, p1, p2):
        """Two sub-steps at the doubled rate (the sample, then a stuffed zero); the factor 2
        restores the level the zero stuffing halved. Only the first sub-step's output is kept."""
        kept = None
        for u in (s, 0.0):
            y = upsampler.process(u)
            z = add_harmonics(y * self.current_gain, p1, p2) * OVERSAMPLING_GAIN
            w = downsampler.process(z)
            if kept is None:
                kept = w
        return kept


# ---------------------------------------------------------------------------------------------
# Job runner.
# ---------------------------------------------------------------------------------------------


def read_channels(path, count, frames):
    data = array.array("d")
    with open(path, "rb") as f:
        data.frombytes(f.read())
    if sys.byteorder != "little":
        data.byteswap()
    if len(data) != count * frames:
        raise SystemExit("%s: expected %d samples, found %d" % (path, count * frames, len(data)))
    return [data[c * frames : (c + 1) * frames].tolist() for c in range(count)]


def write_channels(path, channels):
    data = array.array("d")
    for channel in channels:
        data.extend(channel)
    if sys.byteorder != "little":
        data.byteswap()
    with open(path, "wb") as f:
        f.write(data.tobytes())


def prepare(job):
    """What the host does before audio starts: every default announced, rate set, reset."""
    plugin = DYX()
    for index, default in PARAMETERS.values():
        plugin.on_param_change(index, default)
    plugin.sample_rate = float(job["sample_rate"])
    plugin.reset_processing()
    return plugin


def run(job, inputs):
    plugin = prepare(job)
    total = len(inputs[0])
    outputs = [[0.0] * total, [0.0] * total]
    report = []
    start = 0
    for block in job["blocks"]:
        frames = int(block["frames"])
        if "sample_rate" in block:
            plugin.sample_rate = float(block["sample_rate"])
        if block.get("reset", False):
            plugin.reset_processing()
        for name, value in block.get("params", {}).items():
            plugin.on_param_change(PARAMETERS[name][0], float(value))

        count = max(frames, 0)
        block_in = [channel[start : start + count] for channel in inputs]
        block_out = [[0.0] * count, [0.0] * count]
        plugin.render_block(block_in, block_out, frames)
        for c in range(2):
            outputs[c][start : start + count] = block_out[c]
        start += count

        meter = plugin.published_meter
        report.append({"latency": plugin.latency, "meter": meter.hex()})
    return outputs, report


def main(argv):
    if len(argv) != 5:
        raise SystemExit(__doc__)
    job_path, input_path, output_path, report_path = argv[1:]
    with open(job_path) as f:
        job = json.load(f)
    frames = sum(max(int(block["frames"]), 0) for block in job["blocks"])
    inputs = read_channels(input_path, 4, frames)
    outputs, report = run(job, inputs)
    write_channels(output_path, outputs)
    with open(report_path, "w") as f:
        json.dump({"blocks": report}, f, indent=1)


if __name__ == "__main__":
    main(sys.argv)
