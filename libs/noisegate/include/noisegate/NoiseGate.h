#pragma once

#include "noisegate/Gain.h"
#include "noisegate/Trigger.h"
