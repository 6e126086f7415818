#pragma once

#include "Scenarios.h"

namespace harness
{
// The in-window overlays' scenarios; `known` false when the options name another scenario.
int runOverlayScenario (const Options&, bool& known);
} // namespace harness
