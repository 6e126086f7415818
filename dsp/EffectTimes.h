#pragma once

// Pure timing helpers shared by the echo, the chamber, the editor's displays and the tail length.

// Row of the echo's sync table for a "fx1Time" value.
int echoSyncIndex (float time);

// The echo's delay in seconds: free 40 ms .. 1.2 s, or a note length at the tempo (20..400 bpm).
double echoDelaySeconds (float time, bool sync, double bpm);

// The chamber's decay time in seconds for "fx2Decay" and "fx2Type".
double chamberDecaySeconds (float decay, int type);
