/*
 * Turns the command line into two source folders, an output folder and a piece limit, then packs
 * and writes in that order. The PackResult filled by pack is what writeOutputs stores, and a
 * failed pack skips the writing. Exit codes are 0 for success, 1 for a failed step and 2 for a bad
 * command line.
 */
#include "AssetPacker.h"

#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: assetpack --main <folder> --skin <folder> --out <folder> [--piece-size <bytes>]\n";
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::File mainRoot, skinRoot, outputDir;
    size_t pieceLimit = assetpack::defaultPieceLimit;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        // Every option takes a value, so a lone last argument is an error; the check also keeps
        // argv[++i] within argc.
        if (i + 1 >= argc)
            return usage();

        const juce::String value { juce::CharPointer_UTF8 (argv[++i]) };
        auto cwd = juce::File::getCurrentWorkingDirectory();

        if (arg == "--main")
            mainRoot = cwd.getChildFile (value);
        else if (arg == "--skin")
            skinRoot = cwd.getChildFile (value);
        else if (arg == "--out")
            outputDir = cwd.getChildFile (value);
        else if (arg == "--piece-size" && value.containsOnly ("0123456789") && value.isNotEmpty())
            pieceLimit = (size_t) value.getLargeIntValue();
        else
            return usage();
    }

    // A default-constructed File marks an option that was not given, which also covers a call
    // without arguments.
    if (mainRoot == juce::File() || skinRoot == juce::File() || outputDir == juce::File())
        return usage();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    assetpack::PackResult result;
    auto r = assetpack::pack (mainRoot, skinRoot, pieceLimit, result);

    if (r.wasOk())
        r = assetpack::writeOutputs (result, outputDir);

    if (r.failed())
    {
        std::cerr << "assetpack: " << r.getErrorMessage() << "\n";
        return 1;
    }

    std::cout << "assetpack: main archive " << result.mainArchive.getSize() << " bytes in " << result.pieces.size()
              << " pieces, skin archive " << result.skinArchive.getSize() << " bytes, " << result.legacy.size()
              << " legacy handles, " << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - start) << " ms\n";
    return 0;
}
