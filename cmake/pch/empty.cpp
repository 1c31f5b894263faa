// Compiled only to produce its target's precompiled header.
