/*
 * Implements grouped, dilated, causal convolution and the buffer of past frames it reads from. A
 * caller writes a block into the history, gets back the column where the block starts, and passes
 * the history's matrix with that column as the offset. The convolution then looks back from there
 * without any wrap-around, because the history keeps its frames contiguous. Sizing happens in the
 * constructor and in resize, so the calls made per block work in storage that already exists.
 */
#include "nam/conv.h"

#include "json_read.h"

namespace nam
{
namespace
{
// Up to this depth Eigen's matrix product keeps its packing buffers on the stack (blocks of at
// most 256 frames), so it never allocates; deeper products use the plain loops below.
constexpr int kSmallDepth = 64;
} // namespace

Conv1D::Conv1D (int inChannels, int outChannels, int k, int d, int g, bool b)
    : in (inChannels), out (outChannels), kernel (k), dilation (d), groups (g), hasBias (b)
{
    // Has to come before the divisibility test, which would divide by zero for zero groups.
    if (in <= 0 || out <= 0 || kernel <= 0 || dilation <= 0 || groups <= 0)
        detail::fail ("convolution sizes must be positive");
    if (in % groups != 0 || out % groups != 0)
        detail::fail ("convolution channels " + std::to_string (in) + " -> " + std::to_string (out)
                      + " cannot be split into " + std::to_string (groups) + " groups");
    // One matrix per group and tap, at index group * kernel + tap. For 4 inputs, 8 outputs, 2
    // groups and kernel 3 that makes 6 matrices of 4 x 2.
    taps.assign ((size_t) (groups * kernel), Eigen::MatrixXf::Zero (out / groups, in / groups));
    bias = Eigen::VectorXf::Zero (out);
}

// Must agree with what load consumes. For 4 inputs, 8 outputs, kernel 3 and 2 groups: 4 * 2 * 2 *
// 3 = 48, plus 8 with bias, gives 56.
std::size_t Conv1D::countWeights (int inChannels, int outChannels, int k, int g, bool b)
{
    if (g <= 0)
        return 0;
    return (std::size_t) (outChannels / g) * (std::size_t) (inChannels / g) * (std::size_t) g * (std::size_t) k
           + (b ? (std::size_t) outChannels : 0);
}

void Conv1D::load (detail::WeightReader& reader)
{
    const int og = out / groups, ig = in / groups;
    // This nesting is the file's weight order: the tap runs fastest, then input, output and group,
    // with the biases at the end. Reordering the loops would scramble the weights without any
    // error.
    for (int g = 0; g < groups; ++g)
        for (int o = 0; o < og; ++o)
            for (int i = 0; i < ig; ++i)
                for (int k = 0; k < kernel; ++k)
                    taps[(size_t) (g * kernel + k)] (o, i) = reader.next();
    if (hasBias)
        for (int o = 0; o < out; ++o)
            bias[o] = reader.next();
}

// Here o counts over all outputs, but i counts within the group. With 8 outputs, 2 groups and
// kernel 3, o = 5 and k = 1 read row 1 of matrix 4.
float Conv1D::weight (int o, int i, int k) const
{
    const int og = out / groups;
    return taps[(size_t) ((o / og) * kernel + k)] (o % og, i);
}

void Conv1D::apply (const Eigen::Ref<const Eigen::MatrixXf>& src, int offset, int n, Eigen::Ref<Eigen::MatrixXf> dst) const noexcept
{
    auto o = dst.leftCols (n);
    if (hasBias)
        o.colwise() = bias;
    else
        o.setZero();
    applyAdd (src, offset, n, dst);
}

// Needs offset >= dilation * (kernel - 1), and dst must not overlap src. The last tap reads the
// current frame: with kernel 3, dilation 4 and offset 100, the taps start at columns 92, 96 and
// 100.
void Conv1D::applyAdd (const Eigen::Ref<const Eigen::MatrixXf>& src, int offset, int n, Eigen::Ref<Eigen::MatrixXf> dst) const noexcept
{
    // Column t of src and dst is one frame, so every product is a run of short contiguous axpys.
    const int og = out / groups, ig = in / groups;
    const Eigen::Index srcStride = src.outerStride(), dstStride = dst.outerStride();
    if (ig <= kSmallDepth)
    {
        for (int g = 0; g < groups; ++g)
            for (int k = 0; k < kernel; ++k)
                dst.block (g * og, 0, og, n).noalias() +=
                    taps[(size_t) (g * kernel + k)] * src.block (g * ig, offset - dilation * (kernel - 1 - k), ig, n);
        return;
    }
    for (int g = 0; g < groups; ++g)
        for (int k = 0; k < kernel; ++k)
        {
            const float* w = taps[(size_t) (g * kernel + k)].data();
            // Same tap position as above, as a raw pointer; stepping by the outer stride moves on
            // one frame even if src views part of a taller matrix.
            const float* x = src.data() + (Eigen::Index) (offset - dilation * (kernel - 1 - k)) * srcStride + g * ig;
            float* y = dst.data() + g * og;
            for (int t = 0; t < n; ++t, x += srcStride, y += dstStride)
                for (int i = 0; i < ig; ++i)
                {
                    const float xi = x[i];
                    // Weights are stored column by column, so input i's weights for all outputs
                    // lie next to each other.
                    const float* wc = w + (Eigen::Index) i * og;
                    for (int o = 0; o < og; ++o)
                        y[o] += wc[o] * xi;
                }
        }
}

Conv1D Conv1D::slice (const std::vector<int>& rows, const std::vector<int>& cols) const
{
    if (groups != 1)
        detail::fail ("only ungrouped convolutions can be slimmed");
    Conv1D c ((int) cols.size(), (int) rows.size(), kernel, dilation, 1, hasBias);
    for (int k = 0; k < kernel; ++k)
        for (size_t o = 0; o < rows.size(); ++o)
            for (size_t i = 0; i < cols.size(); ++i)
                c.taps[(size_t) k] ((Eigen::Index) o, (Eigen::Index) i) = taps[(size_t) k] (rows[o], cols[i]);
    // bias has its full size even without hasBias, holding zeros then, so this copy needs no
    // condition.
    for (size_t o = 0; o < rows.size(); ++o)
        c.bias[(Eigen::Index) o] = bias[rows[o]];
    return c;
}

// The extra maxBlock at the end guarantees that a move leaves room for a full block. A lookback of
// 10 and blocks of 256 give max (20, 1034) + 256 = 1290 columns.
void History::resize (int channels, int lookbackFrames, int maxBlock)
{
    lookback = lookbackFrames;
    // Room for several blocks between moves keeps the copying cost per frame small.
    const int span = std::max (2 * lookback, lookback + 4 * maxBlock) + maxBlock;
    buffer = Eigen::MatrixXf::Zero (channels, span);
    pos = lookback;
}

void History::clear()
{
    buffer.setZero();
    // Leaves lookback zero columns in front, so the first block sees silence as its past.
    pos = lookback;
}

// Returns the column of the block's first frame; n must not exceed the maxBlock given to resize.
// With 1290 columns and lookback 10, five blocks of 256 fill columns 10 to 1289; the sixth first
// moves columns 1280 to 1289 to the front and is written at 10.
int History::write (const Eigen::Ref<const Eigen::MatrixXf>& frames, int n) noexcept
{
    if (pos + n > buffer.cols())
    {
        // pos >= 2 * lookback here, so source and destination never overlap.
        buffer.leftCols (lookback) = buffer.middleCols (pos - lookback, lookback);
        pos = lookback;
    }
    buffer.middleCols (pos, n) = frames.leftCols (n);
    const int start = pos;
    pos += n;
    return start;
}

} // namespace nam
