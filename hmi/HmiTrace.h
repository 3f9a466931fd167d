#pragma once

// The panel bridge writes its diagnostics as short trace lines on standard output.
// Each line is flushed at once: the bridge's threads write side by side, and a line
// held in a buffer would be lost with a crash it helps to explain.
void HmiTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
