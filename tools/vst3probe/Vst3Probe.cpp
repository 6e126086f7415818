// vst3probe <bundle.vst3> [--parameters] [--state FILE]
// Prints a VST3 module's factory and classes; with --parameters its parameter list with default
// texts; with --state it writes the component state chunk to FILE.
#include "Vst3Host.h"

#include <cstdio>
#include <fstream>
#include <string>

// Errors go to stderr and results to stdout. The exit code is 2 without a bundle path, 1 when
// loading or instantiating fails, and 0 otherwise. The factory data is printed before an instance
// exists, so it is still shown when instantiate fails later.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: vst3probe <bundle.vst3> [--parameters] [--state FILE]\n");
        return 2;
    }

    std::string error;
    auto module = vst3host::Module::load (argv[1], error);
    if (module == nullptr)
    {
        std::fprintf (stderr, "vst3probe: %s\n", error.c_str());
        return 1;
    }

    const auto info = module->factoryInfo();
    std::printf ("vendor: %s\nurl: %s\nemail: %s\nflags: %d\n", info.vendor, info.url, info.email, info.flags);
    for (const auto& c : module->classes())
        std::printf ("class: %s | %s | %s | %s | %s\n", c.info.category, c.info.name, c.info2.subCategories, c.info2.version,
                     c.info2.sdkVersion);

    bool wantParameters = false;
    std::string statePath;
    // Scanning starts after the bundle path. Unknown arguments are skipped, a repeated --state
    // keeps the last path, and --state as the last argument has no value to take and is ignored.
    for (int i = 2; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--parameters")
            wantParameters = true;
        else if (a == "--state" && i + 1 < argc)
            statePath = argv[++i];
    }

    // Creating the component is put off until an option needs it, so a plain run only touches the
    // factory.
    if (wantParameters || ! statePath.empty())
    {
        if (! module->instantiate (error))
        {
            std::fprintf (stderr, "vst3probe: %s\n", error.c_str());
            return 1;
        }
        if (wantParameters)
            for (const auto& p : module->parameters())
                std::printf ("param %u | %s | %s | %s | %d\n", p.id, p.title.c_str(), p.defaultText.c_str(), p.units.c_str(), p.flags);
        if (! statePath.empty())
        {
            const auto state = module->componentState();
            // Binary mode keeps the chunk's bytes unchanged; the temporary stream closes at the
            // end of the statement.
            std::ofstream (statePath, std::ios::binary).write (state.data(), static_cast<std::streamsize> (state.size()));
        }
    }
    return 0;
}
