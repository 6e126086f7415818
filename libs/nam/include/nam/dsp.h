#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// Marks functions that run on the audio thread: no allocation, no locks, no throwing.
#ifndef NAM_AUDIO_THREAD
#define NAM_AUDIO_THREAD
#endif

namespace nam
{
// Every load failure (bad JSON shape, version, weights, sizes) is reported as this.
class ModelError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct Metadata
{
    bool hasLoudness = false;
    double loudness = 0.0;
    bool hasInputLevel = false;
    double inputLevelDbu = 0.0;
    bool hasOutputLevel = false;
    double outputLevelDbu = 0.0;
};

// Base of every model. Buffers are sized by Reset; process never allocates and accepts
// any frame count (longer blocks are cut into pieces no longer than the prepared maximum).
class DSP
{
public:
    static constexpr int kDefaultMaxBlock = 4096;
    static constexpr int kLargestMaxBlock = 65536;

    virtual ~DSP();
    DSP (const DSP&) = delete;
    DSP& operator= (const DSP&) = delete;

    // input and output may be the same buffers.
    NAM_AUDIO_THREAD void process (const float* const* input, float* const* output, int numFrames) noexcept;

    void Reset (double sampleRate, int maxBufferSize);
    void prewarm();
    virtual void SetPrewarmOnReset (bool shouldPrewarm);
    bool GetPrewarmOnReset() const { return prewarmOnReset; }
    int GetMaxBufferSize() const { return maxBlock; }
    double GetSampleRate() const { return sampleRate; }
    virtual int PrewarmSamples() const { return 0; }

    // Copies the running state of another instance of the same fixed shape. Returns false
    // and leaves this instance untouched when the shapes differ.
    NAM_AUDIO_THREAD virtual bool CopyStateFrom (const DSP& source) noexcept;

    int NumInputChannels() const { return numInputs; }
    int NumOutputChannels() const { return numOutputs; }

    // -1 when the file does not say.
    double GetExpectedSampleRate() const { return expectedSampleRate; }
    bool HasLoudness() const { return metadata.hasLoudness; }
    double GetLoudness() const { return metadata.loudness; }
    bool HasInputLevel() const { return metadata.hasInputLevel; }
    double GetInputLevel() const { return metadata.inputLevelDbu; }
    bool HasOutputLevel() const { return metadata.hasOutputLevel; }
    double GetOutputLevel() const { return metadata.outputLevelDbu; }
    // Non-empty when the file loaded but carries a newer version than the ones checked.
    const std::string& GetLoadWarning() const { return loadWarning; }

    void SetMetadata (const Metadata& m) { metadata = m; }
    void SetExpectedSampleRate (double rate) { expectedSampleRate = rate; }
    void SetLoadWarning (const std::string& w) { loadWarning = w; }

protected:
    DSP (int numInputs, int numOutputs, double expectedSampleRate);

    // numFrames is in [1, GetMaxBufferSize()]; input never aliases output.
    NAM_AUDIO_THREAD virtual void processBlock (const float* const* input, float* const* output, int numFrames) noexcept = 0;
    // Sizes every buffer for blocks up to maxBlock and clears the running state.
    virtual void resetState (double sampleRate, int maxBlock) = 0;

private:
    int numInputs, numOutputs;
    double expectedSampleRate;
    double sampleRate = 48000.0;
    int maxBlock = 0;
    bool prewarmOnReset = true;
    Metadata metadata;
    std::string loadWarning;
    std::vector<float> inputCopy, prewarmOutput;
    std::vector<const float*> inputPtrs;
    std::vector<float*> outputPtrs;
};

// A model whose size can be chosen at load time: 0 is the smallest variant, 1 the largest.
class SlimmableModel
{
public:
    virtual ~SlimmableModel();
    virtual void SetSlimmableSize (double value) = 0;
};

} // namespace nam
