#pragma once

#include <cstddef>
#include <vector>

// Real FFT of a power-of-two size (16 ... 32768), iterative, with split real/imaginary spectra.
// A spectrum of size n holds n/2 bins in re[] and im[], in bit-reversed order: bin k (0 < k < n/2)
// is re[p] + i im[p] at p = binPosition (k); re[0] is the DC bin and im[0] the Nyquist bin (both real). Neither direction scales:
// inverse (forward (x)) == 2 n x.
class RealFft
{
public:
    explicit RealFft (int size);

    int getSize() const noexcept { return n; }
    int getNumBins() const noexcept { return m; }
    int binPosition (int k) const noexcept { return reversed[static_cast<std::size_t> (k)]; }

    // time[n] -> re[n/2], im[n/2]. `time` is left untouched. Audio-thread safe.
    void forward (const float* time, float* re, float* im) noexcept;
    // re[n/2], im[n/2] -> time[n]. The spectrum is left untouched. Audio-thread safe.
    void inverse (const float* re, const float* im, float* time) noexcept;

    // acc += a * b for spectra of this layout (bin 0 multiplies DC and Nyquist apart).
    static void multiplyAdd (float* accRe, float* accIm, const float* aRe, const float* aIm,
                             const float* bRe, const float* bIm, int bins) noexcept;

private:
    void complexForward (float* re, float* im) const noexcept; // natural in, bit-reversed out
    void complexInverse (float* re, float* im) const noexcept; // bit-reversed in, natural out
    // The pairs of the octaves below `below`.
    template <typename Pair, typename Quad>
    void forEachPair (Pair&& pair, Quad&& quad, int below) const noexcept;

    int n, m;
    std::vector<float> stageRe, stageIm; // stage of half-size h: entries [h, 2h), e^(-2 pi i j / 2h)
    std::vector<float> splitRe, splitIm; // e^(-2 pi i k / n) at k's bit-reversed position
    std::vector<int> reversed;           // bit reversal over m
    std::vector<float> workRe, workIm;
};
