#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

// Sets a parameter to a plain value in its own range, through the host-notifying path.
inline void setParam (KorvexAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
