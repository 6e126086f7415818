#include "processor/PluginProcessor.h"
#include "processor/AudioFileChecks.h"

#include <cmath>
#include <filesystem>

double measureIrLoudness (const juce::AudioBuffer<float>& ir, double sampleRate, int numSamples)
{
    const int m = std::min (numSamples, ir.getNumSamples());
    const double nyquist = 0.5 * sampleRate;
    double sum = 0.0;
    int count = 0;
    for (int ch = 0; ch < std::max (1, ir.getNumChannels()) && ch < ir.getNumChannels(); ++ch)
    {
        const float* x = ir.getReadPointer (ch);
        for (int j = 0; j < 24; ++j)
        {
            const double f = 100.0 * std::pow (50.0, j / 23.0);
            if (f >= nyquist)
                continue;
            // One DFT bin by rotation (a complex phasor), in double precision.
            const std::complex<double> step = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f / sampleRate);
            std::complex<double> phasor (1.0, 0.0), bin (0.0, 0.0);
            for (int k = 0; k < m; ++k)
            {
                bin += static_cast<double> (x[k]) * phasor;
                phasor *= step;
            }
            sum += std::norm (bin);
            ++count;
        }
    }
    return count > 0 && sum > 1e-20 ? 10.0 * std::log10 (sum / count) : -120.0;
}

bool KorvexAudioProcessor::loadCustomIr (const juce::String& path)
{
    // Only regular files: a pipe or a device would block the calling thread.
    std::error_code error;
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! std::filesystem::is_regular_file (path.toStdString(), error))
        return false;

    try
    {
        // The whole file is read first, so its chunks can be checked before a reader trusts them.
        const juce::File file (path);
        constexpr juce::int64 largestFile = 128 * 1024 * 1024;
        juce::MemoryBlock bytes;
        if (file.getSize() > largestFile || ! file.loadFileAsData (bytes)
            || ! audioFileChunksFit (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()))
            return false;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (bytes, false)));
        if (reader == nullptr || ! readerLooksSane (*reader))
            return false;

        // A rate outside what audio files use is a broken header: read it as 48 kHz.
        double rate = reader->sampleRate;
        if (! (rate >= 1000.0 && rate <= 768000.0))
            rate = 48000.0;
        const auto n = static_cast<int> (std::min<juce::int64> (std::llround (4.0 * rate), reader->lengthInSamples));

        juce::AudioBuffer<float> buffer (2, n);
        buffer.clear();
        if (! reader->read (&buffer, 0, n, 0, true, reader->numChannels > 1))
            return false;
        if (reader->numChannels == 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, n);
        for (int ch = 0; ch < 2; ++ch)
        {
            float* x = buffer.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (x[i]))
                    x[i] = 0.0f;
        }

        const double loudness = measureIrLoudness (buffer, rate, std::min (static_cast<int> (std::lround (rate)), n));
        // The rate is at least 1 kHz here, so bins below Nyquist are always measured.
        double g = -0.8 - loudness;
        g = g < -24.0 ? -24.0 : std::min (g, 40.0);
        buffer.applyGain (juce::Decibels::decibelsToGain (static_cast<float> (g)));

        const juce::ScopedLock sl (cabIrLock);
        customIrBuffer = std::move (buffer);
        customIrSampleRate = rate;
        customIrSeconds.store (customIrBuffer.getNumSamples() / rate);
        customIrPath = path;
        installCustomIr();
        return true;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Korvex IR load failed for " + path + ": " + e.what());
        return false;
    }
}

void KorvexAudioProcessor::installCustomIr()
{
    // Long IRs at small blocks play as a head and a tail: the same sound for less work.
    CabinetConvolution::HeadSplit split;
    if (convolutionMaxBlock <= 128)
        split = { 512, 65536 };
    else if (convolutionMaxBlock <= 512)
        split = { 1024, 262144 };

    juce::AudioBuffer<float> copy (customIrBuffer);
    constexpr auto stereo = juce::dsp::Convolution::Stereo::yes;
    constexpr auto trim = juce::dsp::Convolution::Trim::no;
    constexpr auto normalise = juce::dsp::Convolution::Normalise::no;
    // Prepare withdraws the engine first, so one that is published was prepared with convolutionSpec:
    // the new IR goes to its loader and cross-fades in while it plays.
    if (const auto playing = customIrEngine.load())
    {
        playing->convolution.loadImpulseResponse (std::move (copy), customIrSampleRate, stereo, trim, normalise);
        return;
    }
    auto engine = std::make_shared<UserIrEngine> (cabinetLoader, split);
    engine->convolution.loadImpulseResponse (std::move (copy), customIrSampleRate, stereo, trim, normalise);
    engine->convolution.prepare (convolutionSpec);
    irEngineHandOver.publish (std::move (engine));
    runTimer(); // frees the replaced engine once the audio thread is past it
}

void KorvexAudioProcessor::dropCustomIr()
{
    customIrBuffer.setSize (0, 0);
    customIrSeconds.store (0.0);
    irEngineHandOver.withdraw();
    runTimer();
}
