// The host on Linux: a program that runs Qt gets QLAN's Qt part, loaded from
// the folder of this library when first needed; any other gets the plain
// host and maps nothing of Qt.
#include "Host.h"
#include "QtPlugin.h"

#include <dlfcn.h>

#include <filesystem>

namespace qlan {

namespace {

// Asks the loader only: with RTLD_NOLOAD a name is never searched for.
bool qtLoaded()
{
    void *core = dlopen("libQt6Core.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!core) {
        dlerror(); // our question, not an error for the host to find
        return false;
    }
    dlclose(core);
    return true;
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
        dlerror();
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
