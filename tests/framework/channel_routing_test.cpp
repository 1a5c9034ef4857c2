/*
 * Checks how a text of bus layouts becomes a list of channel configurations, and how a plug-in's
 * block entry then carries float host buffers to and from the sample buffers that RenderBlock
 * works on. The parsing tests compare bus counts, totals and maxima. The routing tests feed
 * numbered signals from HostBuffers through ProcessBuffers into RecordingProcessor, which notes
 * what it was given and writes a known pattern back. Further tests cover the host's bypass with
 * its latency delay, the announcement of pieces of a long block, allocation and reading the
 * latency from another thread. Signals and patterns are built from values that float holds
 * exactly, so comparisons are exact.
 */
#include "framework/ChannelConfig.h"
#include "framework/IPlugProcessor.h"
#include "plugin/DYXConfig.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace dyx
{
namespace
{

using Direction = IPlugProcessor::ChannelDirection;
using namespace std::string_literals;

// ---------------------------------------------------------------------------------------------
// Parsing

constexpr const char* kSystemString = "1-1 1.1-1 1.2-1 1.2-2 2.1-1 2.1-2 2-2 2.2-2";

// Reduces a bus list to its widths so that it can be compared with a plain list such as {1, 2}.
// Direction is lost here, which is why the system string test checks it separately.
std::vector<int> Counts(const std::vector<BusInfo>& buses)
{
    std::vector<int> counts;
    for (const BusInfo& bus : buses)
        counts.push_back(bus.channelCount);
    return counts;
}

TEST(ChannelConfigParse, SystemStringGivesEightConfigurationsAndTheirMaxima)
{
    struct Expected
    {
        std::vector<int> inputs;
        std::vector<int> outputs;
        int totalIn;
        int totalOut;
    };
    // The rows stand in the order of kSystemString, because the loop below pairs them by index.
    // Side-chain buses count toward the input total: "1.2-1" gives buses 1 and 2 and a total of 3.
    const std::vector<Expected> expected = {
        {{1}, {1}, 1, 1},    {{1, 1}, {1}, 2, 1}, {{1, 2}, {1}, 3, 1}, {{1, 2}, {2}, 3, 2},
        {{2, 1}, {1}, 3, 1}, {{2, 1}, {2}, 3, 2}, {{2}, {2}, 2, 2},    {{2, 2}, {2}, 4, 2},
    };

    ChannelConfigList list;
    // These two checks are ASSERTs because the loop indexes list.configs by the expected size;
    // with fewer entries it would read past the end.
    ASSERT_EQ(ParseChannelConfigs(kSystemString, list), 8);
    ASSERT_EQ(list.configs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        const ChannelConfig& config = list.configs[i];
        EXPECT_EQ(Counts(config.inputBuses), expected[i].inputs);
        EXPECT_EQ(Counts(config.outputBuses), expected[i].outputs);
        EXPECT_EQ(config.TotalChannels(ChannelDirection::Input), expected[i].totalIn);
        EXPECT_EQ(config.TotalChannels(ChannelDirection::Output), expected[i].totalOut);
        for (const BusInfo& bus : config.inputBuses)
            EXPECT_EQ(bus.direction, ChannelDirection::Input);
        for (const BusInfo& bus : config.outputBuses)
            EXPECT_EQ(bus.direction, ChannelDirection::Output);
    }
    // The input maximum of 4 comes from the last entry, "2.2-2", whose two buses add up. The
    // output maximum is 2 although several entries have one output.
    EXPECT_EQ(list.maxInputChannels, 4);
    EXPECT_EQ(list.maxOutputChannels, 2);
    EXPECT_EQ(list.maxInputBuses, 2);
    EXPECT_EQ(list.maxOutputBuses, 1);
    // The main width is 2 although the first configuration is one channel wide and the totals
    // reach 4: it follows the widest first input bus, without the side-chain.
    EXPECT_EQ(list.MainInputWidth(), 2);
}

TEST(ChannelConfigParse, MaximaAndMainWidthOfOtherStrings)
{
    struct Case
    {
        const char* text;
        int configs;
        int maxIn;
        int maxOut;
        int maxInBuses;
        int maxOutBuses;
        int mainWidth;
    };
    // A maximum never falls below 0, even where a wildcard makes a total negative. In "1.*-1 2-2"
    // the first input total is 1 - 64 = -63, so the maximum of 2 comes from the second entry,
    // while the wildcard in the first entry makes the width query answer -1. In "2-2 *.1-2" the
    // wildcard comes second and the answer stays 2. The last two rows pin saturation: a number too
    // large for int, or a sum of buses that would overflow, stops at INT_MAX.
    const Case cases[] = {
        {"2-2", 1, 2, 2, 1, 1, 2},
        {"2.0-2", 1, 2, 2, 1, 1, 2},
        {"   1-1     2.1-2\t\t2-2  ", 3, 3, 2, 2, 1, 2},
        {"", 0, 0, 0, 0, 0, 0},
        {"    ", 0, 0, 0, 0, 0, 0},
        // Wildcards: -64 channels; only the first configuration decides the width query.
        {"*-*", 1, 0, 0, 1, 1, -1},
        {"1.*-1 2-2", 2, 2, 2, 2, 1, -1},
        {"2-2 *.1-2", 2, 2, 2, 2, 1, 2},
        // Text that is not a number counts 0, leading digits count as they do for "%d".
        {"x-y abc", 2, 0, 0, 0, 0, 0},
        {"3abc-2", 1, 3, 2, 1, 1, 3},
        {"+4-2", 1, 4, 2, 1, 1, 4},
        {"**-1", 1, 0, 1, 0, 1, 0},
        {"1-1-1", 1, 1, 1, 1, 1, 1},
        {"..-..", 1, 0, 0, 0, 0, 0},
        {"-", 1, 0, 0, 0, 0, 0},
        {"99999999999999999999-1", 1, INT_MAX, 1, 1, 1, INT_MAX},
        {"2147483647.2147483647-1", 1, INT_MAX, 1, 2, 1, INT_MAX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A new list per row keeps one row's maxima from hiding a wrong result in the next.
        ChannelConfigList list;
        EXPECT_EQ(ParseChannelConfigs(c.text, list), c.configs);
        EXPECT_EQ(list.configs.size(), static_cast<std::size_t>(c.configs));
        EXPECT_EQ(list.maxInputChannels, c.maxIn);
        EXPECT_EQ(list.maxOutputChannels, c.maxOut);
        EXPECT_EQ(list.maxInputBuses, c.maxInBuses);
        EXPECT_EQ(list.maxOutputBuses, c.maxOutBuses);
        EXPECT_EQ(list.MainInputWidth(), c.mainWidth);
    }
}

// "2.0-2" must end up equal to "2-2": one input bus of 2 and the same total. An empty bus kept in
// the list would raise the bus count without adding a channel.
TEST(ChannelConfigParse, ZeroBusAddsNoBusButKeepsTheTotal)
{
    ChannelConfigList withZero;
    ChannelConfigList without;
    ParseChannelConfigs("2.0-2", withZero);
    ParseChannelConfigs("2-2", without);
    ASSERT_EQ(withZero.configs.size(), 1u);
    EXPECT_EQ(Counts(withZero.configs[0].inputBuses), std::vector<int>{2});
    EXPECT_EQ(withZero.configs[0].totalInputChannels, without.configs[0].totalInputChannels);
}

TEST(ChannelConfigParse, WildcardBusIsStoredAsMinus64)
{
    ChannelConfigList list;
    ParseChannelConfigs("2.*-*", list);
    ASSERT_EQ(list.configs.size(), 1u);
    // The constant is compared here and the literal -64 on the next line, so together they also
    // fix the constant's value. The parentheses around the two-element list keep the macro from
    // splitting it at the comma.
    EXPECT_EQ(Counts(list.configs[0].inputBuses), (std::vector<int>{2, kWildcardBusChannels}));
    EXPECT_EQ(Counts(list.configs[0].outputBuses), std::vector<int>{-64});
    EXPECT_TRUE(list.configs[0].HasWildcard(ChannelDirection::Input));
    // The stored total is the plain sum, wildcard included: 2 - 64 = -62. It is therefore not a
    // usable channel count while HasWildcard is true.
    EXPECT_EQ(list.configs[0].totalInputChannels, 2 - 64);
}

// The first parse leaves maxima of 4 channels and 2 buses. If the second parse only raised the
// maxima or appended its entries, those larger values would survive instead of 1 and 1.
TEST(ChannelConfigParse, ParsingAgainReplacesEarlierResults)
{
    ChannelConfigList list;
    ParseChannelConfigs(kSystemString, list);
    EXPECT_EQ(ParseChannelConfigs("1-1", list), 1);
    EXPECT_EQ(list.maxInputChannels, 1);
    EXPECT_EQ(list.maxInputBuses, 1);
}

TEST(ChannelConfigParse, RandomTextNeverBreaksTheCountsInvariant)
{
    // The s suffix makes a std::string whose length counts the embedded zero character; a plain
    // literal would end there and lose the zero and the 0xff byte from the alphabet.
    const std::string alphabet = "0123456789.-* \t+x\n\0\xff"s;
    // A fixed seed makes a failing text come up again on the next run.
    std::mt19937 rng(20240607);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 2000; ++round)
    {
        // The length may be 0, so empty text is among the inputs. Zero characters inside the text
        // are passed on as part of the string.
        std::string text;
        for (int i = length(rng); i > 0; --i)
            text.push_back(alphabet[pick(rng)]);
        ChannelConfigList list;
        const int n = ParseChannelConfigs(text, list);
        // What must hold for any text: the returned count matches the list, the channel maxima are
        // not negative, and no configuration has more input buses than the recorded maximum.
        ASSERT_EQ(static_cast<std::size_t>(n), list.configs.size());
        ASSERT_GE(list.maxInputChannels, 0);
        ASSERT_GE(list.maxOutputChannels, 0);
        for (const ChannelConfig& config : list.configs)
            ASSERT_LE(config.inputBuses.size(), static_cast<std::size_t>(list.maxInputBuses));
    }
}

// ---------------------------------------------------------------------------------------------
// Routing

constexpr int kSlotsIn = 4;
// Both slot counts must agree with what kDYXConfig yields, since RenderBlock below indexes its
// channel arrays up to these limits without asking. The construction test checks the same 4 and 2
// against the processor.
constexpr int kSlotsOut = 2;
// Room reserved per recorded channel. The allocation tests rely on slices that fit in it; a longer
// slice still works but makes the recording vectors grow.
constexpr int kMaxRecordedFrames = 4096;
// Negative, while host signals and rendered patterns are not, so a frame nobody wrote cannot be
// mistaken for output.
constexpr float kUntouched = -12345.f;

// Records what the per-block entry hands over and writes a known pattern to every output.
class RecordingProcessor final : public IPlugProcessor
{
public:
    // Reserving here lets the assign calls in RenderBlock reuse memory. Without it the recording
    // itself would allocate and the allocation tests would count it.
    RecordingProcessor() : IPlugProcessor(kDYXConfig)
    {
        for (auto& channel : inputsSeen)
            channel.reserve(kMaxRecordedFrames);
        for (auto& channel : outputsOnEntry)
            channel.reserve(kMaxRecordedFrames);
    }

    // Gives frame + 0.5 on channel 0 and frame + 1 on channel 1, so frame 3 holds 3.5 and 4. The
    // fraction tells the two channels apart, which exposes swapped outputs. Frames count from the
    // start of the slice, not of the host's block.
    static sample Pattern(int channel, int frame) { return 0.5 * (channel + 1) + frame; }

    // Inputs are copied first, then outputs are recorded and overwritten, and the marks come last,
    // so a mark shows up in a later call and not in the recording of the same one. Each call
    // replaces the recordings; after a long block they describe its last slice, while renders
    // keeps counting.
    void RenderBlock(sample** inputs, sample** outputs, int nFrames) override
    {
        ++renders;
        framesSeen = nFrames;
        connectedIn = ConnectedChannelCount(Direction::Input);
        connectedOut = ConnectedChannelCount(Direction::Output);
        // Empty and negative lengths reach this method too. framesSeen keeps the raw value, but
        // the copies need a count of at least 0 or their end would lie before their start.
        const int n = std::max(nFrames, 0);
        for (int c = 0; c < kSlotsIn; ++c)
        {
            // The address is kept as well as the contents, so that CheckRouting can tell whether
            // two slots share memory.
            inputPointers[c] = inputs[c];
            inputsSeen[c].assign(inputs[c], inputs[c] + n);
        }
        for (int c = 0; c < kSlotsOut; ++c)
        {
            outputPointers[c] = outputs[c];
            outputsOnEntry[c].assign(outputs[c], outputs[c] + n);
            for (int i = 0; i < n; ++i)
                outputs[c][i] = Pattern(c, i);
        }
        // Marks chosen input slots so that a later block shows whether their scratch was cleared.
        for (int c : scribbleOn)
            std::fill(inputs[c], inputs[c] + n, 7.0);
    }

    // Counted so that tests can show that long blocks, new block sizes and latency changes do not
    // reset the plug-in.
    void ResetProcessing() override { ++resets; }
    // Returns a bit mask in which bit c stands for input slot c: 1u << 2 says that the side-chain
    // slot will not be read. The count of calls shows when the block entry asks.
    std::uint32_t UnreadInputSlots() override
    {
        ++unreadQueries;
        return unread;
    }

    std::uint32_t unread = 0;
    int unreadQueries = 0;
    int renders = 0;
    int resets = 0;
    int framesSeen = 0;
    // Starts at -1 because 0 is a valid result: a block without buffers reports 0 connected
    // channels.
    int connectedIn = -1;
    int connectedOut = -1;
    std::array<sample*, kSlotsIn> inputPointers{};
    std::array<sample*, kSlotsOut> outputPointers{};
    std::array<std::vector<sample>, kSlotsIn> inputsSeen;
    std::array<std::vector<sample>, kSlotsOut> outputsOnEntry;
    // Input slots that RenderBlock fills with 7.0 after recording them. Empty by default, so
    // ordinary tests leave the scratch as they found it.
    std::vector<int> scribbleOn;
};

// Host buffers: input j, frame i holds 1000 (j + 1) + i + offset; outputs start untouched.
struct HostBuffers
{
    // The pointer lists refer into the vectors of this same object. A copy of the struct would
    // still point at the original's buffers, and resizing a channel would leave its pointer
    // dangling. Input 2, frame 5 holds 3005, so a value shows which channel and frame it came
    // from. A non-zero offset makes a second signal differ from the first at each frame.
    HostBuffers(int nInputs, int nOutputs, int frames, float offset = 0.f)
        : inputs(static_cast<std::size_t>(nInputs), std::vector<float>(static_cast<std::size_t>(frames))),
          outputs(static_cast<std::size_t>(nOutputs),
                  std::vector<float>(static_cast<std::size_t>(frames), kUntouched))
    {
        for (std::size_t j = 0; j < inputs.size(); ++j)
        {
            for (std::size_t i = 0; i < inputs[j].size(); ++i)
                inputs[j][i] = 1000.f * static_cast<float>(j + 1) + static_cast<float>(i) + offset;
            inputPointers.push_back(inputs[j].data());
        }
        for (auto& channel : outputs)
            outputPointers.push_back(channel.data());
    }

    // Passes the pointer lists as they are now, so a test may set entries to nullptr beforehand.
    // frames may be shorter than the buffers, zero or negative, but must not exceed their length.
    // A sidechain of 0 means that none is connected.
    void Render(RecordingProcessor& processor, int frames, int inChannels, int outChannels, int sidechain,
                bool bypass = false)
    {
        processor.ProcessBuffers({.inputs = inputPointers.data(),
                                  .nInputs = static_cast<int>(inputPointers.size()),
                                  .outputs = outputPointers.data(),
                                  .nOutputs = static_cast<int>(outputPointers.size()),
                                  .frames = frames,
                                  .inputChannels = inChannels,
                                  .outputChannels = outChannels,
                                  .sidechainIndex = sidechain,
                                  .masterBypass = bypass});
    }

    // Converts to the processor's sample type for comparison with inputsSeen. It reads the
    // buffer's present contents, so a test that renders in place has to take this copy before the
    // render.
    std::vector<sample> Input(int j, int frames) const
    {
        return std::vector<sample>(inputs[static_cast<std::size_t>(j)].begin(),
                                   inputs[static_cast<std::size_t>(j)].begin() + frames);
    }

    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
};

std::vector<sample> Zeros(int frames)
{
    return std::vector<sample>(static_cast<std::size_t>(frames), 0.0);
}

// The pattern as the host should receive it, converted back to float. It covers a single slice
// starting at frame 0; longer blocks need one such run per slice.
std::vector<float> RenderedPattern(int channel, int frames)
{
    std::vector<float> pattern;
    for (int i = 0; i < frames; ++i)
        pattern.push_back(static_cast<float>(RecordingProcessor::Pattern(channel, i)));
    return pattern;
}

std::vector<float> Untouched(int frames)
{
    return std::vector<float>(static_cast<std::size_t>(frames), kUntouched);
}

// Outside the range of host input indices, so it cannot be taken for a real source.
constexpr int kScratch = -1;

// One block as the host sends it and what RenderBlock and the host's outputs must show.
struct RoutingCase
{
    const char* name;
    int nHostInputs;
    int nHostOutputs;
    int inChannels;
    int outChannels;
    int sidechain;
    std::array<int, kSlotsIn> source; // host input each in[] presents, or kScratch (silence)
    int connectedIn;
    int connectedOut;
    int hostOutputsWritten; // host outputs 0 .. n-1 receive the rendered pattern, the rest nothing
};

// Runs one block on a new processor, so nothing from an earlier case is left in the scratch or in
// the counters. Then it compares what each slot presented, the connected counts, and which host
// outputs were written.
void CheckRouting(const RoutingCase& c)
{
    SCOPED_TRACE(c.name);
    // Shorter than the initial buffer length of 512, so the block arrives in one piece and one
    // render is expected.
    constexpr int kFrames = 96;
    RecordingProcessor processor;
    HostBuffers host(c.nHostInputs, c.nHostOutputs, kFrames);
    host.Render(processor, kFrames, c.inChannels, c.outChannels, c.sidechain);

    ASSERT_EQ(processor.renders, 1);
    EXPECT_EQ(processor.framesSeen, kFrames);
    EXPECT_EQ(processor.connectedIn, c.connectedIn);
    EXPECT_EQ(processor.connectedOut, c.connectedOut);
    for (int i = 0; i < kSlotsIn; ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<sample> expected =
            c.source[i] == kScratch ? Zeros(kFrames) : host.Input(c.source[i], kFrames);
        EXPECT_EQ(processor.inputsSeen[i], expected);
    }
    for (int j = 0; j < c.nHostOutputs; ++j)
    {
        SCOPED_TRACE(j);
        // Outputs past the written ones must keep their fill value: with a mono layout and two
        // host outputs, output 1 is neither rendered into nor cleared.
        EXPECT_EQ(host.outputs[j],
                  j < c.hostOutputsWritten ? RenderedPattern(j, kFrames) : Untouched(kFrames));
    }

    // Every entry presents its own slot's memory.
    std::vector<sample*> pointers(processor.inputPointers.begin(), processor.inputPointers.end());
    // The four input and two output pointers are sorted together so that equal ones become
    // neighbours. A single silent buffer shared by several disconnected slots would fail here,
    // since writing to one slot would change the others.
    pointers.insert(pointers.end(), processor.outputPointers.begin(), processor.outputPointers.end());
    std::sort(pointers.begin(), pointers.end());
    EXPECT_EQ(std::adjacent_find(pointers.begin(), pointers.end()), pointers.end());
    EXPECT_EQ(std::count(pointers.begin(), pointers.end(), nullptr), 0);
}

// Before a block has run, the connected counts equal the full slot counts, 4 and 2. The side-chain
// slot is 2, right after the widest main input.
TEST(ChannelRouting, ConstructionSizesTheSlotsFromTheConfigurationString)
{
    RecordingProcessor processor;
    EXPECT_EQ(processor.GetChannelConfigs().configs.size(), 8u);
    EXPECT_EQ(processor.MaxChannels(Direction::Input), 4);
    EXPECT_EQ(processor.MaxChannels(Direction::Output), 2);
    EXPECT_EQ(processor.SidechainSlot(), 2);
    EXPECT_EQ(processor.GetBlockLength(), 512);
    EXPECT_EQ(processor.ConnectedChannelCount(Direction::Input), 4);
    EXPECT_EQ(processor.ConnectedChannelCount(Direction::Output), 2);
    EXPECT_EQ(processor.GetLatency(), 0);
    EXPECT_EQ(processor.resets, 0);
}

TEST(ChannelRouting, OfferedLayoutsWithAndWithoutSidechain)
{
    // The side-chain always lands in slot 2, whatever its place among the host's buffers. In
    // "mono, side-chain at 1" host input 1 goes to slot 2 while slot 1 stays silent, and two
    // inputs count as connected. With the side-chain at 2, host input 1 is passed over.
    const RoutingCase cases[] = {
        {"mono", 1, 2, 1, 1, 0, {0, kScratch, kScratch, kScratch}, 1, 1, 1},
        {"mono, side-chain at 1", 2, 2, 1, 1, 1, {0, kScratch, 1, kScratch}, 2, 1, 1},
        {"mono, side-chain at 2", 3, 2, 1, 1, 2, {0, kScratch, 2, kScratch}, 2, 1, 1},
        {"stereo", 2, 2, 2, 2, 0, {0, 1, kScratch, kScratch}, 2, 2, 2},
        {"stereo, side-chain at 2", 3, 2, 2, 2, 2, {0, 1, 2, kScratch}, 3, 2, 2},
    };
    for (const RoutingCase& c : cases)
        CheckRouting(c);
}

TEST(ChannelRouting, HostArgumentsAreClippedToWhatExists)
{
    // Widths are cut to the buffers the host supplies and to the slots the plug-in has. In "wider
    // than the slots", six inputs fill four slots and five requested outputs become two, so the
    // third host output stays untouched. A negative width counts as 0, and a side-chain index that
    // is negative or past the buffers means no side-chain. RenderBlock still runs without any
    // buffers.
    const RoutingCase cases[] = {
        {"negative side-chain index", 2, 2, 2, 2, -1, {0, 1, kScratch, kScratch}, 2, 2, 2},
        {"side-chain index past the buffers", 3, 2, 2, 2, 3, {0, 1, kScratch, kScratch}, 2, 2, 2},
        {"side-chain index far past", 3, 2, 2, 2, INT_MAX, {0, 1, kScratch, kScratch}, 2, 2, 2},
        {"stereo layout, one input buffer", 1, 2, 2, 2, 0, {0, kScratch, kScratch, kScratch}, 1, 2, 2},
        {"stereo layout, one output buffer", 2, 1, 2, 2, 0, {0, 1, kScratch, kScratch}, 2, 1, 1},
        {"wider than the slots", 6, 3, 6, 5, 0, {0, 1, 2, 3}, 4, 2, 2},
        {"negative widths", 2, 2, -3, -1, 0, {kScratch, kScratch, kScratch, kScratch}, 0, 0, 0},
        {"no buffers at all", 0, 0, 2, 2, 0, {kScratch, kScratch, kScratch, kScratch}, 0, 0, 0},
    };
    for (const RoutingCase& c : cases)
        CheckRouting(c);
}

TEST(ChannelRouting, NullHostBuffersReadSilenceAndReceiveNothing)
{
    constexpr int kFrames = 32;
    RecordingProcessor processor;
    HostBuffers host(3, 2, kFrames);
    // Single null entries, unlike the missing arrays further down: the slot reads silence and its
    // neighbours keep their places, so the side-chain still arrives in slot 2.
    host.inputPointers[1] = nullptr;
    host.outputPointers[0] = nullptr;
    host.Render(processor, kFrames, 2, 2, 2);
    EXPECT_EQ(processor.inputsSeen[0], host.Input(0, kFrames));
    EXPECT_EQ(processor.inputsSeen[1], Zeros(kFrames));
    EXPECT_EQ(processor.inputsSeen[2], host.Input(2, kFrames));
    EXPECT_EQ(host.outputs[0], Untouched(kFrames));
    EXPECT_EQ(host.outputs[1], RenderedPattern(1, kFrames));

    // Here the arrays themselves are null although the counts claim buffers, and the connected
    // counts drop to 0. The same processor is used again, so slot 0 has to be cleared of the
    // signal it held a moment ago.
    processor.ProcessBuffers({.inputs = nullptr,
                              .nInputs = 3,
                              .outputs = nullptr,
                              .nOutputs = 2,
                              .frames = kFrames,
                              .inputChannels = 2,
                              .outputChannels = 2,
                              .sidechainIndex = 2});
    EXPECT_EQ(processor.renders, 2);
    EXPECT_EQ(processor.connectedIn, 0);
    EXPECT_EQ(processor.connectedOut, 0);
    EXPECT_EQ(processor.inputsSeen[0], Zeros(kFrames));
}

TEST(ChannelRouting, EmptyBlocksStillReachRenderBlockAndTouchNothing)
{
    // INT_MIN is included because negating it or subtracting from it would overflow an int.
    for (const int frames : {0, -5, INT_MIN})
    {
        SCOPED_TRACE(frames);
        RecordingProcessor processor;
        HostBuffers host(3, 2, 16);
        host.Render(processor, frames, 2, 2, 2);
        EXPECT_EQ(processor.renders, 1);
        // The length reaches RenderBlock unchanged, negative values included, so a plug-in has to
        // cope with them itself.
        EXPECT_EQ(processor.framesSeen, frames);
        host.Render(processor, frames, 2, 2, 2, true);
        // Still 1 after the second call: with the bypass on, an empty block does not reach
        // RenderBlock either.
        EXPECT_EQ(processor.renders, 1);
        EXPECT_EQ(host.outputs[0], Untouched(16));
        EXPECT_EQ(host.outputs[1], Untouched(16));
        EXPECT_EQ(processor.GetBlockLength(), 512);
        EXPECT_EQ(processor.resets, 0);
    }
}

TEST(ChannelRouting, ABlockLongerThanTheBuffersArrivesInSlicesWithoutResetOrGrowth)
{
    RecordingProcessor processor;
    processor.scribbleOn = {1, 3}; // the slots a mono layout leaves disconnected
    HostBuffers host(1, 1, 1300);

    // This block sets the mono layout and leaves 7.0 in slots 1 and 3. The long block then keeps
    // the same layout, so nothing calls for clearing them.
    host.Render(processor, 512, 1, 1, 0);

    // 1300 frames through 512-frame buffers: 512, 512 and 276, each from its own part of the host
    // buffers, and every slice's output lands in its own part.
    host.Render(processor, 1300, 1, 1, 0);
    EXPECT_EQ(processor.GetBlockLength(), 512);
    EXPECT_EQ(processor.resets, 0);
    // One render for the first block plus three slices for the second.
    EXPECT_EQ(processor.renders, 4);
    EXPECT_EQ(processor.framesSeen, 276);
    const std::vector<sample> whole = host.Input(0, 1300);
    // The last slice starts at 2 * 512 = 1024 and runs to 1300, which is 276 frames.
    EXPECT_EQ(processor.inputsSeen[0], std::vector<sample>(whole.begin() + 1024, whole.end()));
    // Scratch is not cleared by a longer block: the disconnected slot still holds its marks.
    EXPECT_EQ(processor.inputsSeen[3], std::vector<sample>(276, 7.0));
    std::vector<float> expected = RenderedPattern(0, 512);
    const std::vector<float> tail = RenderedPattern(0, 276);
    expected.insert(expected.end(), expected.begin(), expected.begin() + 512);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(host.outputs[0], expected);
}

TEST(ChannelRouting, MaxBlockSizeSizesTheBuffersBeforeAudioWithinTheLimit)
{
    struct Case
    {
        int announced;
        int length;
    };
    // Announced sizes are clamped to the range from 1 to kMaxBlockLength: 0 and -3 give 1, and
    // INT_MAX gives 8192. The returned length is the one in effect.
    for (const Case c : {Case{1024, 1024}, Case{64, 64}, Case{0, 1}, Case{-3, 1}, Case{INT_MAX, 8192},
                         Case{1'000'000'000, IPlugProcessor::kMaxBlockLength}})
    {
        SCOPED_TRACE(c.announced);
        RecordingProcessor processor;
        EXPECT_EQ(processor.SetMaxBlockSize(c.announced), c.length);
        EXPECT_EQ(processor.GetBlockLength(), c.length);
        // Half a buffer, rounded up so that it is at least 1. A length of 64 gives 32 and a block
        // of 160 frames, cut into 64, 64 and 32; a length of 1 gives three slices of one frame. So
        // three renders are expected in each case.
        const int rest = (c.length + 1) / 2;
        HostBuffers host(1, 1, 2 * c.length + rest);
        host.Render(processor, 2 * c.length + rest, 1, 1, 0);
        EXPECT_EQ(processor.resets, 0);
        EXPECT_EQ(processor.renders, 3);
        EXPECT_EQ(processor.framesSeen, rest);
        EXPECT_EQ(processor.GetBlockLength(), c.length);
    }
}

TEST(ChannelRouting, RemovedSidechainReadsSilenceFromTheNextBlock)
{
    struct Case
    {
        const char* name;
        int inChannels;
        int sidechainAt;
    };
    for (const Case c : {Case{"mono", 1, 1}, Case{"stereo", 2, 2}})
    {
        SCOPED_TRACE(c.name);
        RecordingProcessor processor;
        // Provides just enough inputs for the side-chain to be the last one: two for mono, three
        // for stereo.
        HostBuffers host(c.sidechainAt + 1, c.inChannels, 256);
        host.Render(processor, 256, c.inChannels, c.inChannels, c.sidechainAt);
        EXPECT_EQ(processor.inputsSeen[2], host.Input(c.sidechainAt, 256));

        // A shorter block without the source: the whole slot is silent, not just its first frames.
        host.Render(processor, 64, c.inChannels, c.inChannels, 0);
        EXPECT_EQ(processor.inputsSeen[2], Zeros(64));
        // If the shorter block had cleared only its own 64 frames, frames 64 to 255 of the old
        // side-chain would come back here.
        host.Render(processor, 256, c.inChannels, c.inChannels, 0);
        EXPECT_EQ(processor.inputsSeen[2], Zeros(256));

        // The offset of 0.5 sets this signal apart from the first one, so old contents of the slot
        // cannot pass for a working reconnection.
        HostBuffers reconnected(c.sidechainAt + 1, c.inChannels, 256, 0.5f);
        reconnected.Render(processor, 256, c.inChannels, c.inChannels, c.sidechainAt);
        EXPECT_EQ(processor.inputsSeen[2], reconnected.Input(c.sidechainAt, 256));
    }
}

TEST(ChannelRouting, SlotsThePlugInWillNotReadAreNotConverted)
{
    RecordingProcessor processor;
    HostBuffers host(3, 2, 256);
    // Both slots are marked after the first render, but only slot 2 is declared unread afterwards.
    // Slot 1 must therefore show the host's signal again while slot 2 keeps its 7.0.
    processor.scribbleOn = {1, 2};
    host.Render(processor, 256, 2, 2, 2);
    EXPECT_EQ(processor.unreadQueries, 1);

    // The side-chain slot keeps what the last block left there; the main inputs are read as ever.
    processor.unread = 1u << 2;
    host.Render(processor, 256, 2, 2, 2);
    EXPECT_EQ(processor.inputsSeen[0], host.Input(0, 256));
    EXPECT_EQ(processor.inputsSeen[1], host.Input(1, 256));
    EXPECT_EQ(processor.inputsSeen[2], std::vector<sample>(256, 7.0));

    // Asked again before every slice of a long block.
    processor.SetMaxBlockSize(128);
    processor.unreadQueries = 0;
    // 256 frames through buffers of 128 make two slices, hence two queries. The recording shows
    // the second slice, whose slot 2 holds the marks written at the end of the first.
    host.Render(processor, 256, 2, 2, 2);
    EXPECT_EQ(processor.unreadQueries, 2);
    EXPECT_EQ(processor.inputsSeen[2], std::vector<sample>(128, 7.0));

    // The host's bypass reads the inputs itself: it is not asked, and every slot is converted.
    processor.scribbleOn = {};
    // unread still names slot 2 during the bypassed block, so a count of 0 shows that the mask was
    // not fetched at all.
    processor.unreadQueries = 0;
    host.Render(processor, 128, 2, 2, 2, true);
    EXPECT_EQ(processor.unreadQueries, 0);
    processor.unread = 0;
    host.Render(processor, 128, 2, 2, 2);
    EXPECT_EQ(processor.inputsSeen[2], host.Input(2, 128));
}

TEST(ChannelRouting, NarrowerLayoutLeavesEarlierHostOutputsAlone)
{
    constexpr int kFrames = 48;
    RecordingProcessor processor;
    HostBuffers stereo(2, 2, kFrames);
    stereo.Render(processor, kFrames, 2, 2, 0);
    // Restores the fill value so that a late write into this buffer becomes visible. The host may
    // have released buffers of an earlier block, so the mono block must not write through a
    // pointer kept from it.
    std::fill(stereo.outputs[1].begin(), stereo.outputs[1].end(), kUntouched);

    HostBuffers mono(1, 2, kFrames);
    mono.Render(processor, kFrames, 1, 1, 0);
    EXPECT_EQ(mono.outputs[0], RenderedPattern(0, kFrames));
    EXPECT_EQ(mono.outputs[1], Untouched(kFrames));
    EXPECT_EQ(stereo.outputs[1], Untouched(kFrames));
}

// Records each piece the block entry announces, and what the host's buffers held around it.
class PieceRecorder final : public BlockPieceListener
{
public:
    struct Piece
    {
        int offset;
        int frames;
        float inputBefore;  // host input 0 at the piece's first frame, before the piece ran
        float outputBefore; // host output 0 there, before
        float outputAfter;  // and after
        bool operator==(const Piece&) const = default;
    };

    // Notes the state before the piece runs and leaves outputAfter at 0 until AfterPiece fills it
    // in. Both methods read channel 0 at the piece's first frame, so the block must supply that
    // input and output.
    void BeforePiece(const HostBlock& block, int offset, int frames) override
    {
        pieces.push_back({offset, frames, block.inputs[0][offset], block.outputs[0][offset], 0.f});
    }
    void AfterPiece(const HostBlock& block, int offset, int frames) override
    {
        // Guards the back() calls below, which need an entry. The pair must alternate, since the
        // last piece noted is taken to be the one that has just finished.
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(pieces.back().offset, offset);
        EXPECT_EQ(pieces.back().frames, frames);
        pieces.back().outputAfter = block.outputs[0][offset];
    }

    std::vector<Piece> pieces;
};

TEST(ChannelRouting, ABlockIsCutIntoPiecesOfTheBufferLengthAndEachIsAnnounced)
{
    struct Case
    {
        int bufferLength;
        int frames;
        std::vector<std::pair<int, int>> pieces; // offset, frames
    };
    // A block of 1000 in buffers of 256 gives three full pieces up to frame 768 and a last one of
    // 232. Offsets are counted from the start of the host's block.
    const Case cases[] = {
        {256, 1000, {{0, 256}, {256, 256}, {512, 256}, {768, 232}}},
        {256, 256, {{0, 256}}},
        {512, 37, {{0, 37}}},
        {100, 0, {}}, // an empty block still reaches the plug-in, but has no piece
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frames << " frames in buffers of " << c.bufferLength);
        RecordingProcessor processor;
        processor.SetMaxBlockSize(c.bufferLength);
        // In place: the listener must see the input before the piece overwrites it.
        HostBuffers host(2, 0, std::max(c.frames, 1));
        // The outputs point at the input buffers, so rendering overwrites the signal. Its first
        // channel is copied on the next line, before the block runs, to have something to compare
        // with.
        std::vector<float*> inPlace = {host.inputs[0].data(), host.inputs[1].data()};
        const std::vector<float> original = host.inputs[0];
        PieceRecorder recorder;
        processor.ProcessBuffers({.inputs = host.inputPointers.data(),
                                  .nInputs = 2,
                                  .outputs = inPlace.data(),
                                  .nOutputs = 2,
                                  .frames = c.frames,
                                  .inputChannels = 2,
                                  .outputChannels = 2,
                                  .pieces = &recorder});
        std::vector<PieceRecorder::Piece> expected;
        for (const auto& [offset, frames] : c.pieces)
        {
            const float in = original[static_cast<std::size_t>(offset)];
            // Input and output before the piece are the same memory and hold the same value.
            // Afterwards the frame holds 0.5, which is Pattern(0, 0) for every piece, because each
            // slice starts its frames at 0 again. A missing AfterPiece would leave 0 instead.
            expected.push_back(
                {offset, frames, in, in, static_cast<float>(RecordingProcessor::Pattern(0, 0))});
        }
        EXPECT_EQ(recorder.pieces, expected);
        // The empty block is the case where the counts differ: no pieces, but one render.
        EXPECT_EQ(processor.renders, std::max<int>(1, static_cast<int>(c.pieces.size())));
    }
}

TEST(ChannelRouting, InPlaceHostBuffersAreReadBeforeTheyAreWritten)
{
    constexpr int kFrames = 64;
    RecordingProcessor processor;
    HostBuffers host(2, 0, kFrames);
    // Taken before the block runs, because the second output writes into this same buffer.
    // RenderBlock must have seen these values although the buffer holds the pattern afterwards.
    const std::vector<sample> original = host.Input(1, kFrames);
    std::vector<float*> inPlace = {host.inputs[0].data(), host.inputs[1].data()};
    processor.ProcessBuffers({.inputs = host.inputPointers.data(),
                              .nInputs = 2,
                              .outputs = inPlace.data(),
                              .nOutputs = 2,
                              .frames = kFrames,
                              .inputChannels = 2,
                              .outputChannels = 2});
    EXPECT_EQ(processor.inputsSeen[1], original);
    EXPECT_EQ(host.inputs[1], RenderedPattern(1, kFrames));
}

// ---------------------------------------------------------------------------------------------
// Host bypass

TEST(ChannelRouting, MasterBypassWithoutLatencyPassesInputsStraightThrough)
{
    // In the stereo case a side-chain is connected at input 2, and it must not be mixed into the
    // outputs. In the mono case the second host output lies outside the layout and stays
    // untouched, although the host has a second input buffer in use as side-chain.
    constexpr int kFrames = 80;
    {
        RecordingProcessor processor;
        HostBuffers host(3, 2, kFrames);
        host.Render(processor, kFrames, 2, 2, 2, true);
        EXPECT_EQ(processor.renders, 0);
        EXPECT_EQ(host.outputs[0], host.inputs[0]);
        EXPECT_EQ(host.outputs[1], host.inputs[1]);
    }
    {
        RecordingProcessor processor;
        HostBuffers host(2, 2, kFrames);
        host.Render(processor, kFrames, 1, 1, 1, true);
        EXPECT_EQ(host.outputs[0], host.inputs[0]);
        EXPECT_EQ(host.outputs[1], Untouched(kFrames));
    }
}

// Runs a stereo signal of the given total length through the host bypass in blocks of the given
// sizes and returns both output channels whole. `bypassed` says block by block whether the host's
// bypass is on (empty: on throughout).
std::array<std::vector<float>, 2> BypassInBlocks(RecordingProcessor& processor, const HostBuffers& signal,
                                                 const std::vector<int>& blockSizes,
                                                 const std::vector<bool>& bypassed = {})
{
    // Collects the blocks end to end, so that frame i of the result lines up with frame i of the
    // signal. The block sizes must not add up to more than the signal's length, because the input
    // pointers simply move forward by start.
    std::array<std::vector<float>, 2> out;
    int start = 0;
    for (std::size_t b = 0; b < blockSizes.size(); ++b)
    {
        const int size = blockSizes[b];
        // If given, the list needs an entry for each block; it is indexed without a check.
        const bool bypass = bypassed.empty() || bypassed[b];
        std::array<const float*, 2> in = {signal.inputs[0].data() + start, signal.inputs[1].data() + start};
        std::array<std::vector<float>, 2> block = {std::vector<float>(static_cast<std::size_t>(size)),
                                                   std::vector<float>(static_cast<std::size_t>(size))};
        std::array<float*, 2> outPointers = {block[0].data(), block[1].data()};
        processor.ProcessBuffers({.inputs = in.data(),
                                  .nInputs = 2,
                                  .outputs = outPointers.data(),
                                  .nOutputs = 2,
                                  .frames = size,
                                  .inputChannels = 2,
                                  .outputChannels = 2,
                                  .masterBypass = bypass});
        for (int j = 0; j < 2; ++j)
            out[j].insert(out[j].end(), block[j].begin(), block[j].end());
        start += size;
    }
    return out;
}

// The expected bypass output: a delay of 2 turns {5, 6, 7, 8} into {0, 0, 5, 6}. The result keeps
// the input's length, so the last frames drop out, and a delay as long as the input gives silence.
std::vector<float> Delayed(const std::vector<float>& x, std::size_t delay)
{
    std::vector<float> y(x.size(), 0.f);
    for (std::size_t i = delay; i < x.size(); ++i)
        y[i] = x[i - delay];
    return y;
}

TEST(ChannelRouting, MasterBypassDelaysByTheReportedLatencyAcrossUnevenBlocks)
{
    // The sizes add up to the signal's 1000 frames. They include 63, 64 and 65, just around the
    // latency of 64, as well as blocks much shorter and much longer than it.
    const std::vector<int> blocks = {1, 37, 63, 64, 65, 127, 300, 343};
    const HostBuffers signal(2, 0, 1000);

    RecordingProcessor processor;
    processor.ReportLatency(64);
    EXPECT_EQ(processor.GetLatency(), 64);
    const auto out = BypassInBlocks(processor, signal, blocks);
    EXPECT_EQ(processor.renders, 0);
    EXPECT_EQ(out[0], Delayed(signal.inputs[0], 64));
    EXPECT_EQ(out[1], Delayed(signal.inputs[1], 64));

    // Setting the latency again starts from silence; back to 0 it is a plain copy.
    processor.ReportLatency(64);
    EXPECT_EQ(BypassInBlocks(processor, signal, blocks)[1], Delayed(signal.inputs[1], 64));
    processor.ReportLatency(0);
    EXPECT_EQ(BypassInBlocks(processor, signal, blocks)[0], signal.inputs[0]);
}

TEST(ChannelRouting, MasterBypassEngagedAgainContinuesTheInputInsteadOfReplayingAnEarlierStretch)
{
    // Blocks (size, bypassed); every bypassed frame must be the input of 64 frames before, also
    // right after the plug-in ran in between (its frames are the plug-in's own and not checked).
    struct Case
    {
        std::vector<int> sizes;
        std::vector<bool> bypassed;
    };
    // In the first row the bypass returns at frame 400, so its first output must be the input of
    // frame 336. A delay line that had stood still while the plug-in ran would go on from frame 36
    // instead. In the second row it returns at frame 74 and needs frame 10, so the 64 frames it
    // holds come partly from the bypassed block and partly from the 10 the plug-in rendered.
    const Case cases[] = {
        {{100, 300, 200}, {true, false, true}},
        {{64, 10, 500}, {true, false, true}}, // a run shorter than the latency
        {{333, 1, 65, 130}, {false, true, false, true}},
        {{200, 64, 64, 64, 100}, {true, false, true, false, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.sizes));
        int total = 0;
        for (const int size : c.sizes)
            total += size;
        const HostBuffers signal(2, 0, total);
        RecordingProcessor processor;
        processor.ReportLatency(64);
        const auto out = BypassInBlocks(processor, signal, c.sizes, c.bypassed);
        const std::array<std::vector<float>, 2> expected = {Delayed(signal.inputs[0], 64),
                                                            Delayed(signal.inputs[1], 64)};
        std::size_t start = 0;
        for (std::size_t b = 0; b < c.sizes.size(); ++b)
        {
            const auto size = static_cast<std::size_t>(c.sizes[b]);
            // The bypass flag in the loop condition skips blocks the plug-in rendered; start still
            // moves past them, so later blocks are compared at their own place in the signal.
            for (std::size_t i = start; c.bypassed[b] && i < start + size; ++i)
            {
                ASSERT_EQ(out[0][i], expected[0][i]) << "frame " << i;
                ASSERT_EQ(out[1][i], expected[1][i]) << "frame " << i;
            }
            start += size;
        }
    }
}

TEST(ChannelRouting, MasterBypassLatencyBeyondTheReservedRoom)
{
    // Beyond the room kept for the bypass delay, so the delay has to work for a latency that does
    // not fit the reservation. The allocation test stops at the reserved amount itself.
    constexpr int kLatency = IPlugProcessor::kReservedBypassLatency + 37;
    const HostBuffers signal(2, 0, kLatency + 700);
    RecordingProcessor processor;
    processor.ReportLatency(kLatency);
    // The sizes add up to 4833 and must equal the signal's length, kReservedBypassLatency + 737,
    // since whole channels are compared. A change to that constant needs a change to this list.
    const auto out = BypassInBlocks(processor, signal, {500, 1024, 1024, 1024, 1024, 237});
    EXPECT_EQ(out[0], Delayed(signal.inputs[0], kLatency));
    EXPECT_EQ(out[1], Delayed(signal.inputs[1], kLatency));
}

// ---------------------------------------------------------------------------------------------
// Real time

TEST(ChannelRouting, NoAllocationAfterTheFirstBlock)
{
    RecordingProcessor processor;
    HostBuffers host(3, 2, 512);
    // Runs before the counter exists, so that memory set up by the first block or by the test's
    // own buffers is not counted.
    host.Render(processor, 512, 2, 2, 2);

    dyx::test::AllocationCounter counter;
    // The rounds mix changes that could tempt the code to allocate: layouts, side-chain on and
    // off, an empty block, and latencies from 0 up to the full reservation. Repeating them also
    // covers the step from the last state back to the first.
    for (int round = 0; round < 3; ++round)
    {
        host.Render(processor, 512, 2, 2, 2);
        host.Render(processor, 100, 2, 2, 0);
        host.Render(processor, 1, 1, 1, 1);
        processor.ReportLatency(64);
        host.Render(processor, 333, 2, 2, 2, true);
        host.Render(processor, 0, 2, 2, 2);
        processor.ReportLatency(IPlugProcessor::kReservedBypassLatency);
        host.Render(processor, 512, 2, 2, 0, true);
        processor.ReportLatency(0);
        host.Render(processor, 7, 2, 2, 0, true);
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(processor.resets, 0);
}

TEST(ChannelRouting, BlocksLongerThanTheBuffersAllocateNothing)
{
    RecordingProcessor processor;
    // Three full buffers plus 11 frames, so a block takes four slices and ends with a short one.
    HostBuffers host(3, 2, 3 * IPlugProcessor::kInitialBlockLength + 11);
    host.Render(processor, 512, 2, 2, 2);

    dyx::test::AllocationCounter counter;
    host.Render(processor, 3 * IPlugProcessor::kInitialBlockLength + 11, 2, 2, 2);
    // Repeats the long block with the bypass on and a latency set, so slicing through the delay
    // must manage without new memory as well.
    processor.ReportLatency(64);
    host.Render(processor, 3 * IPlugProcessor::kInitialBlockLength + 11, 2, 2, 2, true);
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(processor.resets, 0);
    EXPECT_EQ(processor.GetBlockLength(), IPlugProcessor::kInitialBlockLength);
}

TEST(ChannelRouting, ThreadedLatencyIsReadWholeWhileBlocksRun)
{
    RecordingProcessor processor;
    HostBuffers host(2, 2, 64);
    // This thread does nothing but read the latency while the test's own thread changes it and
    // runs blocks. A value other than 0 or 64 would mean that a half-written or intermediate state
    // was visible.
    std::thread hostThread(
        [&processor]
        {
            for (int i = 0; i < 20000; ++i)
            {
                const int latency = processor.GetLatency();
                ASSERT_TRUE(latency == 0 || latency == 64) << latency;
            }
        });
    for (int block = 0; block < 2000; ++block)
    {
        // Even blocks set 64 and odd ones 0. The last block is number 1999, so the latency must be
        // 0 at the end.
        processor.ReportLatency(block % 2 == 0 ? 64 : 0);
        host.Render(processor, 64, 2, 2, 0, true);
    }
    // The thread holds a reference to processor, so it has to finish before processor is destroyed
    // at the end of the test.
    hostThread.join();
    EXPECT_EQ(processor.GetLatency(), 0);
}

} // namespace
} // namespace dyx
