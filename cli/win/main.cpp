#include "Main.h"
#include "Utf16.h"

// The arguments as UTF-16, so that any character typed arrives, whatever
// the ANSI code page.
int wmain(int argc, wchar_t **argv)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(kx::win::utf8(argv[i]));
    return cli::toolMain(args);
}
