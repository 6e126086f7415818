#pragma once

#include "Scenarios.h"

namespace harness
{
// The pedal board's and the cabinet microphones' scenarios; `known` false for another scenario.
int runBoardScenario (const Options&, bool& known);
} // namespace harness
