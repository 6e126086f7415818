#pragma once

#include "Scenarios.h"

namespace harness
{
// MIDI learn through the real menus and input learn through the real popup; `known` false for
// another scenario.
int runLearnScenario (const Options&, bool& known);
} // namespace harness
