// kx4860: the KX-4860 module from the command line. The entry point of
// each system (posix/main.cpp, win/main.cpp) hands its arguments here.
#include "Main.h"

#include "Commands.h"
#include "Dekl.h"
#include "Interrupt.h"
#include "Resolve.h"
#include "SafeWrite.h"
#include "Terminal.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cli::terminal::write;

// A failure before anything was sent: its message and where to read more
// on standard error, and with --json its document on standard output.
int refuse(int exitCode, const std::string &kind, const std::string &message, const std::string &hint, bool json)
{
    write(stderr, "kx4860: " + message + "\n" + (hint.empty() ? "" : hint + "\n"));
    if (json) {
        kx::Json document = kx::Json::object();
        document["error"]["kind"] = kind;
        document["error"]["message"] = message;
        write(stdout, cli::jsonText(document, false) + "\n");
    }
    return exitCode;
}

// Standard output as the run left it: a write that failed, or its last
// flush, turns the run into a file error.
int checkedOutput(int exitCode, int writeError)
{
    const int error = writeError != 0 ? writeError : cli::terminal::closeOutput();
    if (error == 0)
        return exitCode;
    write(stderr, std::string("kx4860: standard output: ") + std::strerror(error) + "\n");
    return cli::kExitFile;
}

} // namespace

int cli::toolMain(const std::vector<std::string> &args)
{
    try {
        cli::terminal::prepare();
        std::vector<const char *> argv;
        for (const std::string &arg : args)
            argv.push_back(arg.c_str());
        std::ostringstream out;
        const cli::ParsedArguments parsed = cli::parseArguments(int(argv.size()), argv.data(), out);
        // Help through write() too, so that a console shows it whole.
        if (!out.str().empty() && !write(stdout, out.str()))
            return checkedOutput(parsed.exitCode, errno != 0 ? errno : EIO);
        if (!parsed.arguments) {
            const int code = parsed.error.empty() ? parsed.exitCode
                                                  : refuse(parsed.exitCode, "usage", parsed.error,
                                                           cli::usageHint(parsed.command), parsed.json);
            return checkedOutput(code, 0);
        }
        const cli::Resolution resolution = cli::resolve(*parsed.arguments, kx::settingsReadPath());
        if (!resolution.plan) {
            const std::string hint = resolution.exitCode != cli::kExitUsage ? ""
                                     : resolution.ofCommand                 ? cli::usageHint(parsed.command)
                                                                            : cli::usageHint("");
            return checkedOutput(refuse(resolution.exitCode, resolution.kind, resolution.error, hint, parsed.json), 0);
        }
        for (const std::string &note : resolution.notes)
            write(stderr, "kx4860: " + note + "\n");
        // A trace on standard error has its lines there; the progress line
        // would cut into them.
        const bool progress =
            !resolution.plan->json && resolution.plan->trace != "-" && cli::terminal::drawsProgress(stderr);
        // A second signal ends the run at once: the terminal is left clean
        // and no temporary file behind.
        cli::interrupt::catchSignals([] {
            cli::terminal::clearLineNow();
            kx::SafeWrite::removeUnfinished();
        });
        cli::Console console(stdout, stderr, progress);
        int code = cli::run(*resolution.plan, console);
        if (const int signal = cli::interrupt::requested())
            code = cli::interrupt::exitCode(signal);
        console.endProgress();
        code = checkedOutput(code, console.outputError());
        cli::interrupt::finished();
        if (cli::interrupt::leftWorkRunning()) {
            // A reply abandoned at a stop is still awaited inside the driver
            // library: ending without unloading it or closing what it uses.
            std::fflush(stderr);
            std::_Exit(code);
        }
        return code;
    } catch (const std::exception &error) {
        // Nothing is meant to come here; a message still beats an abort.
        write(stderr, std::string("kx4860: ") + error.what() + "\n");
        return cli::kExitFailed;
    }
}
