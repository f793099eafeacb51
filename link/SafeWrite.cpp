/*
 * Writes text through an open handle, puts it in place and keeps a process-wide list of temporary
 * files. commit and commitAndKeep write first and rename after, passing a failed write to fail,
 * while append just writes on. keepUnfinished and removeUnfinished share the list under one mutex.
 */
#include "SafeWrite.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kx {

namespace fs = std::filesystem;

namespace {

std::mutex unfinishedLock;

// The caller must hold unfinishedLock for as long as it uses the reference.
std::vector<fs::path> &unfinished()
{
    static std::vector<fs::path> paths;
    return paths;
}

} // namespace

fs::path temporaryFor(const fs::path &target, unsigned pid, int attempt, size_t nameMax)
{
    const std::string suffix = "-" + std::to_string(pid) + "-" + std::to_string(attempt);
    fs::path name = target.filename();
    name += ".tmp" + suffix;
    // The length is counted in the path's native units. With pid 12 and attempt 0, a.txt becomes
    // a.txt.tmp-12-0, or .kx4860-12-0.tmp when that is too long.
    if (name.native().size() > nameMax)
        name = ".kx4860" + suffix + ".tmp";
    return target.parent_path() / name;
}

bool SafeWrite::commit(std::string_view text)
{
    if (handle_ == kClosed)
        return false;
    if (!writeAll(text))
        return fail(reasonNow());
    return putInPlace(false);
}

bool SafeWrite::commitAndKeep(std::string_view first)
{
    if (handle_ == kClosed)
        return false;
    if (!writeAll(first))
        return fail(reasonNow());
    return putInPlace(true);
}

bool SafeWrite::append(std::string_view text)
{
    if (handle_ == kClosed)
        return false;
    if (!writeAll(text)) {
        error_ = reasonNow();
        return false;
    }
    return true;
}

void SafeWrite::removeUnfinished()
{
    std::lock_guard lock(unfinishedLock);
    for (const fs::path &path : unfinished()) {
        std::error_code ignored;
        // The error code overload does not throw, so one file that cannot be removed does not stop
        // the others being tried.
        fs::remove(path, ignored);
    }
    unfinished().clear();
}

// Kept by the platform parts while a temporary file exists.
void keepUnfinished(const fs::path &path, bool exists)
{
    std::lock_guard lock(unfinishedLock);
    auto &paths = unfinished();
    if (exists)
        paths.push_back(path);
    else
        paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
}

} // namespace kx
