// kx4860: the KX-4860 module from the command line.
#include "Commands.h"
#include "Dekl.h"
#include "Options.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace {

// Ctrl+C while the progress line shows: the prompt comes back on a clean line.
void onInterrupt(int)
{
    const char clear[] = "\r\033[K";
    if (::write(STDERR_FILENO, clear, sizeof clear - 1) < 0) {
        // nothing more to do on the way out
    }
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const cli::ParsedArguments parsed = cli::parseArguments(argc, argv, std::cout, std::cerr);
        if (!parsed.arguments)
            return parsed.exitCode;
        const cli::Resolution resolution = cli::resolve(*parsed.arguments, kx::settingsReadPath());
        if (!resolution.plan) {
            std::fprintf(stderr, "kx4860: %s\n", resolution.error.c_str());
            if (resolution.exitCode == cli::kExitUsage)
                std::fputs("Nothing was sent. Run kx4860 --help for the commands and options.\n", stderr);
            return resolution.exitCode;
        }
        const bool progress = !resolution.plan->json && ::isatty(STDERR_FILENO);
        if (progress)
            std::signal(SIGINT, onInterrupt);
        cli::Console console(stdout, stderr, progress);
        return cli::run(*resolution.plan, console);
    } catch (const std::exception &error) {
        // Nothing is meant to come here; a message still beats an abort.
        std::fprintf(stderr, "kx4860: %s\n", error.what());
        return cli::kExitFailed;
    }
}
