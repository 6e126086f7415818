/*
 * Builds the target list on first use, so static registrars can fill it in any order.
 */
#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

namespace korvex::fuzz
{
std::vector<TargetInfo>& registeredTargets()
{
    static std::vector<TargetInfo> targets;
    return targets;
}

void fail (const char* what)
{
    std::fprintf (stderr, "fuzz property broken: %s\n", what);
    std::abort();
}
} // namespace korvex::fuzz
