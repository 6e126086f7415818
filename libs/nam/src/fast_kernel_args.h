#pragma once

// Plain data handed to the fixed-shape kernels, which are compiled once per instruction set.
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

struct LayerArgs
{
    float* hist;  // channel c's input history starts at hist + c * stride
    int stride;
    int pos;      // column of this chunk's first frame
    int dilation;
    int kernel;
    float slope;
    const V8* conv; // [k][in][out]
    const V8* bias; // [out]
    const V8* mix;  // [out]
    const V8* w1;   // layer1x1 [in][out]
    const V8* b1;   // [out]
};

struct ChunkArgs
{
    const float* input; // kChunk + kLanes frames, zero past `frames`
    float* output;      // same size
    int frames;
    const V8* rechannel; // [channel]
    LayerArgs layers[kLayers];
    float* headHist;
    int headStride;
    int headPos;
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
namespace avx2
{
void process3 (const ChunkArgs&);
void process8 (const ChunkArgs&);
} // namespace avx2
} // namespace nam::wavenet::fast
