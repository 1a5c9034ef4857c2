#pragma once

namespace dyx
{

struct HostBlock;

// Told about each piece a block is cut into, around the plug-in's processing of it: a binding that
// works on the host's buffers itself (LV2's enable fade) does so piece by piece, on exactly the
// frames the plug-in processed. Called on the audio thread.
class BlockPieceListener
{
public:
    // Before the piece's host inputs are read (a host may process in place: the outputs are not yet
    // written). The piece is host frames offset .. offset + frames - 1.
    virtual void BeforePiece(const HostBlock& block, int offset, int frames) = 0;
    // After the piece's outputs reached the host's buffers.
    virtual void AfterPiece(const HostBlock& block, int offset, int frames) = 0;

protected:
    ~BlockPieceListener() = default;
};

// One block as a host hands it over: its buffers, its length and how they are laid out.
struct HostBlock
{
    const float* const* inputs = nullptr; // host input buffers; null entries read silence
    int nInputs = 0;
    float* const* outputs = nullptr; // host output buffers; null entries receive nothing
    int nOutputs = 0;
    int frames = 0;
    int inputChannels = 0;  // the width of the layout the host chose, main input
    int outputChannels = 0; // and output
    int sidechainIndex = 0; // the host input that carries the side-chain; 0: none
    bool masterBypass = false;
    BlockPieceListener* pieces = nullptr; // told about every piece; may be null
};

} // namespace dyx
