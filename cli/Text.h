// Text from outside (arguments, files, the module) made safe to print: a
// terminal must not take any of it for a control sequence. And the text of
// the tool's own input files, whatever encoding a Windows editor saved them
// in, as link/ reads it for the windows too.
#pragma once

#include "Printable.h"
#include "TextFile.h"

namespace cli {

using kx::byteOrderMark;
using kx::inQuotes;
using kx::kQuotedLength;
using kx::kQuotedPathLength;
using kx::pathFromUtf8;
using kx::printable;
using kx::quotedPath;
using kx::textOfFile;
using kx::utf8Path;

} // namespace cli
