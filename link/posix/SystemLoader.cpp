/*
 * Lists the folders where the system's loader looks for libraries, and wraps opening, symbol
 * lookup and closing. The list runs from LD_LIBRARY_PATH through the loader's configuration files
 * to the search path that the loader itself reports; duplicates are kept.
 */
#include "SystemLoader.h"

#include <cstdlib>
#include <fstream>

#include <dlfcn.h>
#include <glob.h>
#include <link.h>

namespace kx::os {

namespace fs = std::filesystem;

namespace {

// The folders that ld.so.conf lists, following its include lines.
void addConfiguredFolders(std::vector<fs::path> &folders, const fs::path &conf, int depth = 0)
{
    std::ifstream file(conf);
    std::string line;
    // The depth limit stops configuration files that include each other.
    while (depth < 8 && std::getline(file, line)) {
        line = line.substr(0, line.find('#'));
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        // Trims both ends, the carriage return too: two spaces, /opt/lib and a space give first 2
        // and last 9, so 8 characters stay.
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        if (line.starts_with("include") && line.size() > 7 && (line[7] == ' ' || line[7] == '\t')) {
            fs::path pattern = line.substr(line.find_first_not_of(" \t", 7));
            if (pattern.is_relative())
                pattern = conf.parent_path() / pattern;
            glob_t found{};
            if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
                for (size_t i = 0; i < found.gl_pathc; ++i)
                    addConfiguredFolders(folders, found.gl_pathv[i], depth + 1);
            }
            ::globfree(&found);
        } else if (!line.starts_with("hwcap")) {
            folders.emplace_back(line);
        }
    }
}

// The loader's built-in folders (and the program's own run path).
void addLoaderFolders(std::vector<fs::path> &folders)
{
    void *self = dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size{};
    // Asked in two steps: first the size of the whole answer, then the answer itself in a buffer
    // of that size.
    if (self && dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size > 0) {
        std::vector<char> buffer(size.dls_size);
        // The second request needs the size and count from the first already in the buffer, hence
        // the copy.
        auto *info = reinterpret_cast<Dl_serinfo *>(buffer.data());
        *info = size;
        if (dlinfo(self, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt; ++i)
                folders.emplace_back(info->dls_serpath[i].dls_name);
        }
    }
    if (self)
        dlclose(self);
}

} // namespace

std::string_view librarySuffix()
{
    return ".so";
}

fs::path driverFolder()
{
    return KX_DRIVER_DIR;
}

std::vector<fs::path> systemLibraryFolders()
{
    std::vector<fs::path> folders;
    if (const char *path = std::getenv("LD_LIBRARY_PATH")) {
        std::string_view entries = path;
        while (!entries.empty()) {
            // An empty entry between two separators is kept as an empty path, but one after a
            // final separator is dropped: /a::/b gives three entries, /a: gives one.
            const size_t colon = entries.find_first_of(":;");
            folders.emplace_back(entries.substr(0, colon));
            entries = colon == std::string_view::npos ? std::string_view() : entries.substr(colon + 1);
        }
    }
    addConfiguredFolders(folders, "/etc/ld.so.conf");
    addLoaderFolders(folders);
    return folders;
}

void *openLibrary(const fs::path &file, std::string &error)
{
    // RTLD_NOW makes a library with unresolved functions fail here rather than at a later call;
    // RTLD_LOCAL keeps its symbols from libraries loaded afterwards.
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Fetched once, because dlerror clears its message when read.
        const char *reason = dlerror();
        error = reason ? reason : "unknown";
    }
    return handle;
}

void closeLibrary(void *handle)
{
    dlclose(handle);
}

void *librarySymbol(void *handle, const char *name)
{
    return dlsym(handle, name);
}

} // namespace kx::os
