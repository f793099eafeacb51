// The tool's standard streams as each platform has them: which one is a
// terminal that draws the progress line, and text written so that every
// character shows and every failure is known. Texts are UTF-8.
#pragma once

#include <cstdio>
#include <string_view>

namespace cli::terminal {

// For the whole run, first: on Windows the pauses get millisecond timing;
// elsewhere a standard stream the program was started without (">&-") is
// held by a stand-in that takes no writes, so that no file the tool opens
// takes its number and a write to it fails as to a closed stream, and
// SIGPIPE is ignored, so that a write to a pipe nobody reads fails too.
void prepare();
// The stream is a terminal that takes "\r\033[K" to clear a line.
bool drawsProgress(std::FILE *stream);
// Writes and flushes the text; false when that failed, errno then tells
// why. A Windows console gets it as UTF-16, so that it shows whatever the
// console's code page; elsewhere the bytes go as they are, and on Windows
// "\n" becomes CR LF but for `binary`.
bool write(std::FILE *stream, std::string_view text, bool binary = false);
// Clears the progress line on standard error now, from any thread: the
// last thing a program does that ends at once.
void clearLineNow();
// Flushes and closes standard output: 0, or the error number of what failed.
int closeOutput();

} // namespace cli::terminal
