#pragma once

#include "Scenarios.h"

namespace harness
{
// The preset bar and menu driven by real clicks; `known` false for another scenario.
int runPresetScenario (const Options&, bool& known);
} // namespace harness
