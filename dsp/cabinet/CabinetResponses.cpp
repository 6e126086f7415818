/*
 * Pairs each embedded microphone response with its gain in one fixed table, ordered by cabinet
 * first and microphone type second. A row is found by position alone, so moving an entry changes
 * which response an index means: cabinet 1, type 2 is row 1 * 6 + 2 = 8, cab2_ribbon_wav at
 * -4.6001 dB.
 */
#include "dsp/cabinet/CabinetData.h"

#include "CabinetResponseData.h"

namespace qarnamp::cabinet
{
const std::array<MicResponseImage, numCabinets * numMicTypes>& micResponses()
{
    using namespace CabinetResponseData;
    // Level-matching gains of the responses, in dB.
    static const std::array<MicResponseImage, numCabinets * numMicTypes> images { {
        { cab1_dynamic_wav, cab1_dynamic_wavSize, 0.0456f },
        { cab1_large_dynamic_wav, cab1_large_dynamic_wavSize, 0.2707f },
        { cab1_ribbon_wav, cab1_ribbon_wavSize, -1.8792f },
        { cab1_hyper_ribbon_wav, cab1_hyper_ribbon_wavSize, -1.8465f },
        { cab1_large_condenser_wav, cab1_large_condenser_wavSize, -1.843f },
        { cab1_small_condenser_wav, cab1_small_condenser_wavSize, -0.5903f },
        { cab2_dynamic_wav, cab2_dynamic_wavSize, -2.3755f },
        { cab2_large_dynamic_wav, cab2_large_dynamic_wavSize, -2.7347f },
        { cab2_ribbon_wav, cab2_ribbon_wavSize, -4.6001f },
        { cab2_hyper_ribbon_wav, cab2_hyper_ribbon_wavSize, -2.8585f },
        { cab2_large_condenser_wav, cab2_large_condenser_wavSize, -3.2803f },
        { cab2_small_condenser_wav, cab2_small_condenser_wavSize, -2.5699f },
        { cab3_dynamic_wav, cab3_dynamic_wavSize, 1.3163f },
        { cab3_large_dynamic_wav, cab3_large_dynamic_wavSize, 0.7324f },
        { cab3_ribbon_wav, cab3_ribbon_wavSize, -0.3037f },
        { cab3_hyper_ribbon_wav, cab3_hyper_ribbon_wavSize, 0.7325f },
        { cab3_large_condenser_wav, cab3_large_condenser_wavSize, -0.0851f },
        { cab3_small_condenser_wav, cab3_small_condenser_wavSize, 1.1307f },
    } };
    // The static table is initialised once, even if several threads make the first call together,
    // and lives until the program ends, so the reference stays valid after the return.
    return images;
}
} // namespace qarnamp::cabinet
