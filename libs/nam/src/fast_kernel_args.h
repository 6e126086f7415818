#pragma once

// Plain data handed to the fixed-shape kernels, which are compiled once per instruction set.

// The AVX2/FMA copy exists on x86 only.
#if defined(__x86_64__) || defined(__i386__)
 #define NAM_FAST_AVX2 1
#else
 #define NAM_FAST_AVX2 0
#endif
namespace nam::wavenet::fast
{
constexpr int kLayers = 23;
constexpr int kHeadKernel = 16;
constexpr int kLanes = 8;
// Frames per kernel call; every history keeps at least this much room past its look-back.
constexpr int kChunk = 128;

struct alignas (32) V8
{
    float v[kLanes];
};

// Internal linkage: each kernel copy only uses these in constant expressions.
namespace
{
constexpr int kDilations[kLayers] = { 1, 3, 7, 17, 41, 101, 239, 1, 3, 7, 17, 41, 101, 239, 1, 13, 1, 3, 7, 17, 41, 101, 239 };

constexpr int kernelOf (int layer) { return layer == 14 || layer == 15 ? 15 : 6; }

// Index kLayers is the head's history.
constexpr int lookbackOf (int layer) { return layer < kLayers ? kDilations[layer] * (kernelOf (layer) - 1) : kHeadKernel - 1; }

constexpr int squareRootOf (int n)
{
    int r = 0;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// The AVX2 kernel of the small shape broadcasts its taps' weights as it loads them: it takes
// the packed layout.
constexpr bool packedTaps (int channels) { return channels <= 4; }

// Room for at least one chunk past the look-back (more for long look-backs, so the move back to
// the front is rare), plus one vector of padding; fixed, so the kernels address every channel
// with constants. Where the weights are packed, the room grows with the look-back's square root as
// well: the memory the packing saves goes where the moves cost most.
constexpr int roomOf (int lookback, bool packed)
{
    const int room = packed ? lookback + 16 * squareRootOf (lookback) : lookback;
    return room > kChunk ? room : kChunk;
}
// avx2: the AVX2 kernel's layout (else the portable one's).
constexpr int strideOf (int channels, int layer, bool avx2)
{
    return lookbackOf (layer) + roomOf (lookbackOf (layer), avx2 && packedTaps (channels)) + kLanes;
}

// Per layer, in the order the kernel reads them: conv [k][in][out], bias [out], mix [out],
// layer1x1 [in][out]. The 1x1 biases are carried by the histories' offsets and the conv biases.
// In the packed layout conv and bias are single floats, padded to whole vectors.
constexpr int packedVectors (int kernel, int channels) { return (kernel * channels * channels + channels + kLanes - 1) / kLanes; }
} // namespace

enum class Activation
{
    maxOfScaled, // max (x, slope * x), exact for slopes in [0, 1]
    select,      // x > 0 ? x : slope * x
};

struct LayerArgs
{
    float* at; // channel 0's column of this chunk's first frame; channel c is strideOf (layer) further per c
    const float* moveFrom; // when not null, the look-back to move to the front first (`at` is already there)
    const V8* weights;
    float slope;
    Activation activation;
};

struct ChunkArgs
{
    const float* input; // read before anything is written: whole vectors, zero from `frames` to the end of the last
    float* output;      // whole vectors
    int frames;
    const V8* rechannel; // [channel]
    LayerArgs layers[kLayers];
    float* headAt; // the head's history, like LayerArgs::at and moveFrom
    const float* headMoveFrom;
    const V8* headW; // [tap][channel]
    float headBias;
    float headScale;
};

using KernelFn = void (*) (const ChunkArgs&);

namespace baseline
{
void process3 (const ChunkArgs&);
void process8 (const ChunkArgs&);
} // namespace baseline
#if NAM_FAST_AVX2
namespace avx2
{
void process3 (const ChunkArgs&);
void process8 (const ChunkArgs&);
} // namespace avx2
#endif
} // namespace nam::wavenet::fast
