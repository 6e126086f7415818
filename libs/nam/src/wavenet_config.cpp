/*
 * Reads a WaveNet description from JSON into a WaveNetConfig and counts the weights it calls for.
 * parseConfig hands each entry of "layers" to parseArray, which reads the keys, fills in defaults
 * and checks one array on its own; parseConfig then checks how the arrays fit together and limits
 * the total size. A broken rule ends in fail, so code after a check relies on it having passed.
 * countWeights expects such a checked config and must follow the same tensor shapes as the
 * constructors that load them.
 */
#include <string>

#include "factories.h"
#include "json_read.h"
#include "nam/wavenet.h"

namespace nam::wavenet
{
namespace
{
using detail::fail;
using detail::json;
using detail::member;
using detail::optionalMember;
using detail::readBool;
using detail::readInt;

// Indexed by FiLM slot, so the order has to match the slot constants from ConvPre to Head1x1Post;
// parseArray looks up a key here and stores the result under the same index.
const char* const filmKeys[kFilmSlots] = { "conv_pre_film",         "conv_post_film",       "input_mixin_pre_film",
                                           "input_mixin_post_film", "activation_pre_film",  "activation_post_film",
                                           "layer1x1_post_film",    "head1x1_post_film" };

// A key that is either one value for every layer or an array with one value per layer.
template <typename Parse>
void perLayer (const json& value, size_t layers, const std::string& what, Parse parse)
{
    // An array must have exactly one entry per layer; it is never repeated or cut to fit. Any
    // other value is parsed again for each layer, so every layer gets its own result.
    if (value.is_array())
    {
        if (value.size() != layers)
            fail (what + " has " + std::to_string (value.size()) + " entries for " + std::to_string (layers) + " layers");
        for (size_t i = 0; i < layers; ++i)
            parse (i, value[i]);
    }
    else
        for (size_t i = 0; i < layers; ++i)
            parse (i, value);
}

GatingMode parseGating (const json& v, const std::string& what)
{
    if (v.is_boolean())
        return v.get<bool>() ? GatingMode::Gated : GatingMode::None;
    const std::string s = detail::readString (v, what);
    if (s == "none")
        return GatingMode::None;
    if (s == "gated")
        return GatingMode::Gated;
    if (s == "blended")
        return GatingMode::Blended;
    fail ("unknown gating mode \"" + s + "\" in " + what);
}

// Null and false leave the FiLM at its defaults. An object switches it on unless its own "active"
// says false, and a bare true is refused, since it is neither false nor an object.
FiLMConfig parseFilm (const json& v, const std::string& what)
{
    FiLMConfig f;
    if (v.is_null() || (v.is_boolean() && ! v.get<bool>()))
        return f;
    if (! v.is_object())
        fail (what + " must be false or an object");
    f.active = true;
    if (const auto* a = optionalMember (v, "active"))
        f.active = readBool (*a, what + " \"active\"");
    if (const auto* s = optionalMember (v, "shift"))
        f.shift = readBool (*s, what + " \"shift\"");
    if (const auto* g = optionalMember (v, "groups"))
        f.groups = readInt (*g, what + " \"groups\"", 1, detail::kMaxChannels);
    return f;
}

// Both sides must divide evenly: 8 -> 12 in 4 groups passes, 8 -> 6 does not, because 6 % 4 is 2.
// groups must be at least 1, as a modulo by 0 is undefined; the keys are read with that lower
// bound.
void checkGroups (int in, int out, int groups, const std::string& what)
{
    if (in % groups != 0 || out % groups != 0)
        fail (what + ": " + std::to_string (in) + " -> " + std::to_string (out) + " channels cannot be split into "
              + std::to_string (groups) + " groups");
}

} // namespace
// Declared early because parseArray needs FiLM widths before filmDim is defined, and outside the
// unnamed namespace because the Layer constructor uses it from another source file.
int filmDimension (const LayerArrayConfig& a, int slot, GatingMode gating);
namespace
{
// Order matters here: channels set the default bottleneck and the limit for "allowed_channels",
// and the dilations fix the layer count that the per-layer keys are held to. The checks between
// sizes wait until the end, when the keys have been read. where names the array in error messages.
LayerArrayConfig parseArray (const json& j, const std::string& where)
{
    using detail::kMaxChannels;
    LayerArrayConfig a;
    a.inputSize = readInt (member (j, "input_size", where), where + " \"input_size\"", 1, kMaxChannels);
    a.conditionSize = readInt (member (j, "condition_size", where), where + " \"condition_size\"", 1, kMaxChannels);
    a.channels = readInt (member (j, "channels", where), where + " \"channels\"", 1, kMaxChannels);
    a.bottleneck = a.channels;
    if (const auto* b = optionalMember (j, "bottleneck"))
        a.bottleneck = readInt (*b, where + " \"bottleneck\"", 1, kMaxChannels);

    // One dilation per layer: { 1, 2, 4 } makes three layers, and a "kernel_sizes" list must then
    // have three entries too.
    const auto dilations = detail::readIntList (member (j, "dilations", where), where + " \"dilations\"", 1, detail::kMaxDilation,
                                                (size_t) detail::kMaxLayers);
    if (dilations.empty())
        fail (where + " has no layers");
    const size_t n = dilations.size();
    a.layers.resize (n);
    for (size_t i = 0; i < n; ++i)
        a.layers[i].dilation = dilations[i];

    const auto* k1 = optionalMember (j, "kernel_size");
    const auto* ks = optionalMember (j, "kernel_sizes");
    // Equal null states mean both keys are there or neither is, and both cases fail.
    if ((k1 == nullptr) == (ks == nullptr))
        fail (where + " needs exactly one of \"kernel_size\" and \"kernel_sizes\"");
    if (k1 != nullptr)
    {
        const int k = readInt (*k1, where + " \"kernel_size\"", 1, detail::kMaxKernel);
        for (auto& l : a.layers)
            l.kernel = k;
    }
    else
    {
        const auto list = detail::readIntList (*ks, where + " \"kernel_sizes\"", 1, detail::kMaxKernel, (size_t) detail::kMaxLayers);
        if (list.size() != n)
            fail (where + " \"kernel_sizes\" has " + std::to_string (list.size()) + " entries for " + std::to_string (n) + " layers");
        for (size_t i = 0; i < n; ++i)
            a.layers[i].kernel = list[i];
    }

    perLayer (member (j, "activation", where), n, where + " \"activation\"", [&] (size_t i, const json& v) {
        a.layers[i].activation = activations::Activation::fromJson (v, where + " \"activation\"");
    });
    // "gating_mode" wins: when it is present, "gated" is not read at all. With neither key each
    // layer keeps its default.
    if (const auto* g = optionalMember (j, "gating_mode"))
        perLayer (*g, n, where + " \"gating_mode\"", [&] (size_t i, const json& v) { a.layers[i].gating = parseGating (v, where + " \"gating_mode\""); });
    else if (const auto* old = optionalMember (j, "gated"))
    {
        const bool gated = readBool (*old, where + " \"gated\"");
        for (auto& l : a.layers)
            l.gating = gated ? GatingMode::Gated : GatingMode::None;
    }
    if (const auto* s = optionalMember (j, "secondary_activation"))
        perLayer (*s, n, where + " \"secondary_activation\"", [&] (size_t i, const json& v) {
            // A null entry keeps the default secondary activation, so a list can skip layers that
            // do not gate.
            if (! v.is_null())
                a.layers[i].secondary = activations::Activation::fromJson (v, where + " \"secondary_activation\"");
        });

    // The head is given either as an object or by the flat keys "head_size" and "head_bias". The
    // flat form cannot set a kernel or dilation, so these keep their defaults.
    if (const auto* h = optionalMember (j, "head"))
    {
        const std::string hw = where + " \"head\"";
        a.headOutChannels = readInt (member (*h, "out_channels", hw), hw + " \"out_channels\"", 1, kMaxChannels);
        a.headKernel = readInt (member (*h, "kernel_size", hw), hw + " \"kernel_size\"", 1, detail::kMaxKernel);
        a.headBias = readBool (member (*h, "bias", hw), hw + " \"bias\"");
        if (const auto* d = optionalMember (*h, "head_dilation"))
            a.headDilation = readInt (*d, hw + " \"head_dilation\"", 1, detail::kMaxDilation);
    }
    else
    {
        a.headOutChannels = readInt (member (j, "head_size", where), where + " \"head_size\"", 1, kMaxChannels);
        a.headBias = readBool (member (j, "head_bias", where), where + " \"head_bias\"");
    }

    if (const auto* l = optionalMember (j, "layer1x1"))
    {
        if (const auto* act = optionalMember (*l, "active"))
            a.layer1x1Active = readBool (*act, where + " \"layer1x1\" \"active\"");
        if (const auto* g = optionalMember (*l, "groups"))
            a.layer1x1Groups = readInt (*g, where + " \"layer1x1\" \"groups\"", 1, kMaxChannels);
    }
    if (const auto* h = optionalMember (j, "head1x1"))
    {
        if (const auto* act = optionalMember (*h, "active"))
            a.head1x1Active = readBool (*act, where + " \"head1x1\" \"active\"");
        if (a.head1x1Active)
            a.head1x1OutChannels = readInt (member (*h, "out_channels", where + " \"head1x1\""), where + " \"head1x1\" \"out_channels\"", 1, kMaxChannels);
        if (const auto* g = optionalMember (*h, "groups"))
            a.head1x1Groups = readInt (*g, where + " \"head1x1\" \"groups\"", 1, kMaxChannels);
    }
    if (const auto* g = optionalMember (j, "groups_input"))
        a.groupsInput = readInt (*g, where + " \"groups_input\"", 1, kMaxChannels);
    if (const auto* g = optionalMember (j, "groups_input_mixin"))
        a.groupsInputMixin = readInt (*g, where + " \"groups_input_mixin\"", 1, kMaxChannels);
    for (int s = 0; s < kFilmSlots; ++s)
        if (const auto* f = optionalMember (j, filmKeys[s]))
            a.films[(size_t) s] = parseFilm (*f, where + " \"" + filmKeys[s] + "\"");

    if (const auto* s = optionalMember (j, "slimmable"))
    {
        const std::string sw = where + " \"slimmable\"";
        const std::string method = detail::readString (member (*s, "method", sw), sw + " \"method\"");
        if (method != "slice_channels_uniform")
            fail ("unknown slimming method \"" + method + "\" in " + sw);
        a.slimmable = true;
        const json* list = nullptr;
        if (const auto* kw = optionalMember (*s, "kwargs"))
            list = optionalMember (*kw, "allowed_channels");
        // Without a list every width up to the full one is allowed, so 4 channels give 1, 2, 3, 4.
        if (list != nullptr)
            a.allowedChannels = detail::readIntList (*list, sw + " \"allowed_channels\"", 1, a.channels, (size_t) kMaxChannels);
        else
            for (int c = 1; c <= a.channels; ++c)
                a.allowedChannels.push_back (c);
        // The largest size value picks the last entry, so this keeps the full model reachable.
        // With 8 channels, { 2, 4, 8 } passes and { 2, 4 } fails.
        if (a.allowedChannels.empty() || a.allowedChannels.back() != a.channels)
            fail (sw + " \"allowed_channels\" must end at the array's channel count");
        // Ascending order means a larger size value never chooses fewer channels, and it rules out
        // duplicates.
        for (size_t i = 1; i < a.allowedChannels.size(); ++i)
            if (a.allowedChannels[i] <= a.allowedChannels[i - 1])
                fail (sw + " \"allowed_channels\" must be strictly ascending");
    }

    // Consistency of the sizes.
    const int B = a.bottleneck, C = a.channels;
    // With no 1x1 to change the width, the activation output of B rows is added straight to the
    // signal of C rows.
    if (! a.layer1x1Active && B != C)
        fail (where + ": without an active \"layer1x1\" the bottleneck must equal the channels");
    for (size_t i = 0; i < n; ++i)
    {
        const auto& l = a.layers[i];
        const int zRows = l.gating == GatingMode::None ? B : 2 * B;
        checkGroups (C, zRows, a.groupsInput, where + " input convolution");
        checkGroups (a.conditionSize, zRows, a.groupsInputMixin, where + " input mixin");
        // A requirement of 0 fits any width; otherwise the activation runs over B rows, one half
        // of a gated tensor, and needs B slopes.
        for (const auto* act : { &l.activation, &l.secondary })
            if (act->requiredChannels() != 0 && act->requiredChannels() != B)
                fail (where + ": PReLU \"negative_slopes\" must have one slope per bottleneck channel");
    }
    if (a.layer1x1Active)
        checkGroups (B, C, a.layer1x1Groups, where + " layer1x1");
    if (a.head1x1Active)
        checkGroups (B, a.head1x1OutChannels, a.head1x1Groups, where + " head1x1");
    if (a.films[Layer1x1Post].active && ! a.layer1x1Active)
        fail (where + ": \"layer1x1_post_film\" needs an active \"layer1x1\"");
    if (a.films[Head1x1Post].active && ! a.head1x1Active)
        fail (where + ": \"head1x1_post_film\" needs an active \"head1x1\"");
    // Checked per layer, as the same FiLM may be B rows wide in one layer and 2 * B in another,
    // depending on the gating. A shift doubles the outputs again.
    for (const auto& l : a.layers)
        for (int s = 0; s < kFilmSlots; ++s)
            if (a.films[(size_t) s].active)
                checkGroups (a.conditionSize, filmDimension (a, s, l.gating) * (a.films[(size_t) s].shift ? 2 : 1),
                             a.films[(size_t) s].groups, where + " " + filmKeys[s]);
    // Slimming keeps the leading rows and columns of a tensor, which would cut across the blocks
    // of a grouped convolution.
    if (a.slimmable)
    {
        if (a.groupsInput != 1 || a.groupsInputMixin != 1 || a.layer1x1Groups != 1 || a.head1x1Groups != 1)
            fail (where + ": a slimmable layer array must not use groups");
        for (const auto& f : a.films)
            if (f.active && f.groups != 1)
                fail (where + ": a slimmable layer array must not use groups");
        if (a.headKernel != 1)
            fail (where + ": a slimmable layer array needs a head kernel of 1");
    }
    return a;
}

// Rows of the tensor a FiLM modulates at each slot. Slots that touch the activation's input see
// both halves of a gated tensor; after the activation the halves have been merged. With bottleneck
// 4 and gating, ConvPost gives 8 and ActivationPost 4.
int filmDim (const LayerArrayConfig& a, int slot, GatingMode gating)
{
    const int z = gating == GatingMode::None ? a.bottleneck : 2 * a.bottleneck;
    switch (slot)
    {
        case ConvPre: return a.channels;
        case ConvPost: return z;
        case InputMixinPre: return a.conditionSize;
        case InputMixinPost: return z;
        case ActivationPre: return z;
        case ActivationPost: return a.bottleneck;
        case Layer1x1Post: return a.channels;
        case Head1x1Post: return a.head1x1OutChannels;
        default: return 0;
    }
}
} // namespace

// Gives other source files access to filmDim, which is local to this one.
int filmDimension (const LayerArrayConfig& a, int slot, GatingMode gating)
{
    return filmDim (a, slot, gating);
}

WaveNetConfig parseConfig (const json& config)
{
    WaveNetConfig w;
    if (! config.is_object())
        fail ("WaveNet \"config\" must be an object");
    if (const auto* ic = optionalMember (config, "in_channels"))
        w.inChannels = readInt (*ic, "WaveNet \"in_channels\"", 1, detail::kMaxChannels);
    const json& layers = member (config, "layers", "WaveNet config");
    if (! layers.is_array() || layers.empty())
        fail ("WaveNet \"layers\" must be a non-empty array");
    if (layers.size() > 64)
        fail ("WaveNet has too many layer arrays");
    for (size_t i = 0; i < layers.size(); ++i)
        w.arrays.push_back (parseArray (layers[i], "WaveNet layer array " + std::to_string (i)));
    // Only checked to be a number; the value is dropped, since the scale in use is the last
    // weight.
    if (const auto* hs = optionalMember (config, "head_scale"))
        detail::readNumber (*hs, "WaveNet \"head_scale\"");
    if (const auto* cd = optionalMember (config, "condition_dsp"))
    {
        if (! cd->is_object())
            fail ("WaveNet \"condition_dsp\" must be a model object");
        // Kept as a pointer into the given JSON, not a copy, so that document has to outlive the
        // config.
        w.conditionModel = cd;
    }
    if (const auto* h = optionalMember (config, "head"))
    {
        const std::string hw = "WaveNet \"head\"";
        auto& p = w.postHead;
        p.present = true;
        p.channels = readInt (member (*h, "channels", hw), hw + " \"channels\"", 1, detail::kMaxChannels);
        p.outChannels = readInt (member (*h, "out_channels", hw), hw + " \"out_channels\"", 1, detail::kMaxChannels);
        p.kernels = detail::readIntList (member (*h, "kernel_sizes", hw), hw + " \"kernel_sizes\"", 1, detail::kMaxKernel, 256);
        if (p.kernels.empty())
            fail (hw + " \"kernel_sizes\" is empty");
        p.activation = activations::Activation::fromJson (member (*h, "activation", hw), hw + " \"activation\"");
        // One activation is shared by blocks of different widths: the first sees the last array's
        // head output, the later ones p.channels.
        if (p.activation.requiredChannels() != 0)
            fail (hw + ": per-channel PReLU slopes are not supported here");
    }

    if (w.arrays[0].inputSize != w.inChannels)
        fail ("WaveNet layer array 0 \"input_size\" must equal the model's input channels");
    // An array takes the signal of the one before, and its head sum starts from that array's head
    // output, so both widths must match.
    for (size_t i = 1; i < w.arrays.size(); ++i)
    {
        if (w.arrays[i].inputSize != w.arrays[i - 1].channels)
            fail ("WaveNet layer array " + std::to_string (i) + " \"input_size\" must equal the previous array's channels");
        if (w.arrays[i].headInputSize() != w.arrays[i - 1].headOutChannels)
            fail ("WaveNet layer array " + std::to_string (i) + " head size must equal the previous array's head output");
    }
    // With no condition model the raw input serves as the condition, so the layers must expect
    // that many rows.
    for (const auto& a : w.arrays)
        if (w.conditionModel == nullptr && a.conditionSize != w.inChannels)
            fail ("WaveNet \"condition_size\" must equal the input channels when there is no condition model");
    bool slim = false;
    for (const auto& a : w.arrays)
        slim = slim || a.slimmable;
    if (slim && w.postHead.present)
        fail ("a slimmable WaveNet cannot have a post-stack head");

    // Receptive field and state memory, before anything is allocated.
    long long field = 1, state = 0;
    // The field starts at 1 for the current sample and each convolution adds dilation * (kernel -
    // 1): kernel 3 with dilations 1, 2, 4 and a head kernel of 1 gives 1 + 2 + 4 + 8 = 15.
    for (const auto& a : w.arrays)
    {
        for (const auto& l : a.layers)
        {
            // Widened before multiplying, so large dilations and kernels cannot overflow an int.
            const long long lb = (long long) l.dilation * (l.kernel - 1);
            field += lb;
            state += (long long) a.channels * (2 * lb + 6 * detail::kChunk) + 8LL * (2 * a.bottleneck + a.channels) * detail::kChunk;
        }
        const long long hb = (long long) a.headDilation * (a.headKernel - 1);
        field += hb;
        state += (long long) a.headInputSize() * (2 * hb + 6 * detail::kChunk);
    }
    if (field > detail::kMaxReceptiveField || state > detail::kMaxStateFloats)
        fail ("WaveNet sizes are too large (receptive field " + std::to_string (field) + " samples)");
    return w;
}

// Mirrors, tensor by tensor, what the WaveNet constructor reads. A change to a load method or to a
// layer's shape must be made here as well, or the count no longer fits the stream.
std::size_t countWeights (const WaveNetConfig& w)
{
    std::size_t count = 0;
    for (const auto& a : w.arrays)
    {
        count += Conv1D::countWeights (a.inputSize, a.channels, 1, 1, false);
        for (const auto& l : a.layers)
        {
            const int z = l.gating == GatingMode::None ? a.bottleneck : 2 * a.bottleneck;
            count += Conv1D::countWeights (a.channels, z, l.kernel, a.groupsInput, true);
            count += Conv1D::countWeights (a.conditionSize, z, 1, a.groupsInputMixin, false);
            if (a.layer1x1Active)
                count += Conv1D::countWeights (a.bottleneck, a.channels, 1, a.layer1x1Groups, true);
            if (a.head1x1Active)
                count += Conv1D::countWeights (a.bottleneck, a.head1x1OutChannels, 1, a.head1x1Groups, true);
            for (int s = 0; s < kFilmSlots; ++s)
            {
                const auto& f = a.films[(size_t) s];
                if (f.active)
                    count += Conv1D::countWeights (a.conditionSize, filmDim (a, s, l.gating) * (f.shift ? 2 : 1), 1, f.groups, true);
            }
        }
        count += Conv1D::countWeights (a.headInputSize(), a.headOutChannels, a.headKernel, 1, a.headBias);
    }
    if (w.postHead.present)
    {
        const auto& p = w.postHead;
        int in = w.arrays.back().headOutChannels;
        for (size_t i = 0; i < p.kernels.size(); ++i)
        {
            // As in the constructor, the last block gives outChannels and the others p.channels;
            // with a single kernel the only block goes straight to outChannels.
            const int out = i + 1 == p.kernels.size() ? p.outChannels : p.channels;
            count += Conv1D::countWeights (in, out, p.kernels[i], 1, true);
            in = out;
        }
    }
    return count + 1; // head scale
}

} // namespace nam::wavenet
