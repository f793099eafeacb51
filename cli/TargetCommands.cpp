/*
 * Runs one command against each module of the plan's targets on parallel workers and folds the
 * results into one exit code. For a backup the folder is made first, so nothing is asked when it
 * cannot be. The workers share the printer and the atomic counters, which feed the progress line
 * and the closing messages.
 */
#include "TargetCommands.h"

#include "Commands.h"
#include "Interrupt.h"
#include "Jobs.h"
#include "Printable.h"
#include "TextFile.h"

#include <atomic>
#include <filesystem>

namespace cli {

namespace fs = std::filesystem;

int runTargets(const Plan &plan, Console &console)
{
    if (plan.command == Command::Backup) {
        std::error_code code;
        const fs::path folder = kx::pathFromUtf8(plan.file);
        fs::create_directories(folder, code);
        // The error of creating the folder is tested first: is_directory overwrites the code,
        // which the message below still needs.
        if (code || !fs::is_directory(folder, code)) {
            console.error("cannot make the folder " + kx::quotedPath(plan.file) +
                          " for the backups: " + code.message());
            return kExitFile;
        }
    }
    const size_t count = plan.targets.size();
    std::vector<std::string> labels;
    for (const TargetJob &job : plan.targets)
        labels.push_back(endpointLabel(job.endpoint));
    TargetPrinter printer(console, plan.json, labels);
    std::atomic<size_t> finished{0};
    std::atomic<size_t> failed{0};
    const auto what = [&] { return std::to_string(finished) + " of " + std::to_string(count) + " modules"; };
    console.progress(0, what());
    std::atomic<size_t> leftAlone{0};
    kx::runJobs(count, effectiveJobs(plan, count), [&] {
        return kx::Job([&](size_t i) {
            // A module reached after a stop is not contacted, but the printer is still told its
            // index, as reports come out in the file's order.
            if (interrupt::stopping()) {
                ++leftAlone;
                printer.skip(i);
                return;
            }
            const TargetJob &job = plan.targets[i];
            Report report = runOne(plan, job.endpoint, job.fields, {});
            if (report.exitCode != kExitOk)
                ++failed;
            printer.done(i, std::move(report));
            // Raised before the step so that the progress text counts this module; a failed one
            // counts as finished too.
            ++finished;
            console.step(count, what);
        });
    });
    console.endProgress();
    if (interrupt::stopping()) {
        console.error("stopped by " + interrupt::stopName() + "; " + std::to_string(leftAlone) + " of " +
                      std::to_string(count) + " modules left alone");
        // A stop outranks failed modules. Without a signal behind it, the exit code is the file
        // error.
        const int signal = interrupt::requested();
        return signal != 0 ? interrupt::exitCode(signal) : kExitFile;
    }
    if (failed > 0) {
        console.error(std::to_string(failed) + " of " + std::to_string(count) + " modules failed");
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace cli
