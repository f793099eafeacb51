// The host on Linux: a program that runs Qt gets QLAN's Qt part, loaded from
// the folder of this library when first needed; any other gets the plain
// host and maps nothing of Qt.
#include "Host.h"
#include "QtPlugin.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <string_view>

namespace qlan {

namespace {

// Whether Qt's core library is mapped: a look at the loader's list of
// objects, which opens no file and searches no folder.
bool qtLoaded()
{
    const auto isQtCore = [](dl_phdr_info *info, size_t, void *) -> int {
        const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
        const std::string_view name = path.substr(path.find_last_of('/') + 1);
        constexpr std::string_view core = "libQt6Core.so.6"; // or a name with more of the version
        return name.starts_with(core) && (name.size() == core.size() || name[core.size()] == '.');
    };
    return dl_iterate_phdr(isQtCore, nullptr) != 0;
}

const char kSelf = 0; // an address inside this library

// The Qt part by its full path beside this library; none when it is not
// there, does not load, or is not ours.
QtPluginEntry loadQtPlugin()
{
    Dl_info self{};
    if (!dladdr(&kSelf, &self) || !self.dli_fname)
        return nullptr;
    // A relative name counts from the folder that was current when the host
    // loaded us, which may not be current now.
    const std::filesystem::path library(self.dli_fname);
    if (!library.is_absolute())
        return nullptr;
    const std::filesystem::path path = library.parent_path() / kQtPluginFile;
    void *plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        dlerror(); // ours to handle, not an error for the host to find later
        return nullptr;
    }
    auto entry = reinterpret_cast<QtPluginEntry>(dlsym(plugin, kQtPluginEntry));
    if (!entry) {
        dlerror();
        dlclose(plugin);
    }
    return entry;
}

} // namespace

Host &currentHost()
{
    if (!qtLoaded())
        return plainHost();
    // Tried once; Qt's libraries, once loaded, stay with the plug-in.
    static const QtPluginEntry entry = loadQtPlugin();
    Host *host = entry ? entry(QLAN_BUILD) : nullptr;
    return host ? *host : plainHost();
}

} // namespace qlan
