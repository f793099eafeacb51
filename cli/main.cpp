// kx4860: the KX-4860 module from the command line.
#include "Commands.h"
#include "Dekl.h"
#include "Options.h"
#include "Terminal.h"

#include <exception>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

int run(const std::vector<std::string> &args)
{
    using cli::terminal::write;
    try {
        cli::terminal::prepare();
        std::vector<const char *> argv;
        for (const std::string &arg : args)
            argv.push_back(arg.c_str());
        // Help and usage errors through write() too, so that a console shows them whole.
        std::ostringstream out;
        std::ostringstream err;
        const cli::ParsedArguments parsed = cli::parseArguments(int(argv.size()), argv.data(), out, err);
        write(stdout, out.str());
        write(stderr, err.str());
        if (!parsed.arguments)
            return parsed.exitCode;
        const cli::Resolution resolution = cli::resolve(*parsed.arguments, kx::settingsReadPath());
        if (!resolution.plan) {
            write(stderr, "kx4860: " + resolution.error + "\n");
            if (resolution.exitCode == cli::kExitUsage)
                write(stderr, "Nothing was sent. Run kx4860 --help for the commands and options.\n");
            return resolution.exitCode;
        }
        const bool progress = !resolution.plan->json && cli::terminal::drawsProgress(stderr);
        if (progress)
            cli::terminal::clearOnInterrupt(stderr);
        cli::Console console(stdout, stderr, progress);
        return cli::run(*resolution.plan, console);
    } catch (const std::exception &error) {
        // Nothing is meant to come here; a message still beats an abort.
        write(stderr, std::string("kx4860: ") + error.what() + "\n");
        return cli::kExitFailed;
    }
}

} // namespace

#ifdef _WIN32

// The arguments as UTF-16, so that any character typed arrives, whatever
// the ANSI code page.
int wmain(int argc, wchar_t **argv)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const int length = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(size_t(length > 0 ? length : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, arg.data(), length, nullptr, nullptr);
        arg.resize(arg.size() - 1); // without the terminating zero
        args.push_back(std::move(arg));
    }
    return run(args);
}

#else

int main(int argc, char **argv)
{
    return run(std::vector<std::string>(argv, argv + argc));
}

#endif
