#pragma once

#include "Scenarios.h"

namespace harness
{
// The device panels' scenarios; `known` false when the options name another scenario.
int runPanelScenario (const Options&, bool& known);
} // namespace harness
