// The tool's standard streams as each platform has them: which one is a
// terminal that draws the progress line, and text written so that every
// character shows. Texts are UTF-8.
#pragma once

#include <cstdio>
#include <string_view>

namespace cli::terminal {

// For the whole run; on Windows the pauses get millisecond timing.
void prepare();
// The stream is a terminal that takes "\r\033[K" to clear a line.
bool drawsProgress(std::FILE *stream);
// Writes and flushes the text. A Windows console gets it as UTF-16, so
// that it shows whatever the console's code page; elsewhere the bytes go
// as they are.
void write(std::FILE *stream, std::string_view text);
// Ctrl+C clears the progress line on `stream` before the program ends.
void clearOnInterrupt(std::FILE *stream);

} // namespace cli::terminal
