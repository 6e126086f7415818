#pragma once

// Marks a function that runs on the audio thread: no allocation, no lock, no blocking call, no logging.
#define NOISEGATE_AUDIO_THREAD
