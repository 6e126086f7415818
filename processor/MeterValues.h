#pragma once

// Scaling, hold and smoothing of the published meter values.
float bufferPeak (const float* samples, int n);
float inputMeterDb (float heldDb, float peak, float seconds);
float inputMeterPosition (float db);
float outputMeterPosition (float peak);
float smoothOutputMeter (float current, float target);
