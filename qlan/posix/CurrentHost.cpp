// The host on Linux: a program that runs Qt gets QLAN's Qt part, loaded from
// the folder of this library when first needed; any other gets the plain
// host and maps nothing of Qt. Where the Qt part is missing or refused, the
// program's own Qt still processes its events while an exchange waits, and
// standard error says once what is missing.
#include "Host.h"
#include "QtPlugin.h"
#include "UdpEndpoint.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace qlan {

namespace {

// The path of Qt's core library as the loader mapped it; empty when it is
// not mapped. A look at the loader's list of objects, which opens no file
// and searches no folder.
std::string mappedQtCore()
{
    std::string found;
    const auto isQtCore = [](dl_phdr_info *info, size_t, void *found) -> int {
        const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
        const std::string_view name = path.substr(path.find_last_of('/') + 1);
        constexpr std::string_view core = "libQt6Core.so.6"; // or a name with more of the version
        if (!name.starts_with(core) || (name.size() != core.size() && name[core.size()] != '.'))
            return 0;
        *static_cast<std::string *>(found) = path;
        return 1;
    };
    dl_iterate_phdr(isQtCore, &found);
    return found;
}

const char kSelf = 0; // an address inside this library

// The Qt part's entry, or why there is none.
struct PluginLoad {
    QtPluginEntry entry = nullptr;
    std::string problem;
};

// The Qt part by its full path beside this library; none when it is not
// there, does not load, or is not ours.
PluginLoad loadQtPlugin()
{
    Dl_info self{};
    if (!dladdr(&kSelf, &self) || !self.dli_fname)
        return {nullptr, std::string(kQtPluginFile) + " is not looked for: the path of QLAN.so is unknown"};
    // A relative name counts from the folder that was current when the host
    // loaded us, which may not be current now.
    const std::filesystem::path library(self.dli_fname);
    if (!library.is_absolute())
        return {nullptr, std::string(kQtPluginFile) + " is not looked for: QLAN.so was loaded by the relative name " +
                             library.string()};
    const std::filesystem::path path = library.parent_path() / kQtPluginFile;
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return {nullptr, path.string() + " is missing"};
    void *plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        // Ours to handle, not an error for the host to find later.
        const char *why = dlerror();
        return {nullptr, path.string() + " does not load: " + (why ? why : "unknown error")};
    }
    auto entry = reinterpret_cast<QtPluginEntry>(dlsym(plugin, kQtPluginEntry));
    if (!entry) {
        dlerror();
        dlclose(plugin);
        return {nullptr, path.string() + " is not QLAN's Qt part"};
    }
    return {entry, path.string() + " is of another build than QLAN.so"};
}

// The program's own Qt 6, reached through the symbols its core library
// exports, since QLAN.so links no Qt: the application, whose thread's events
// it processes while an exchange waits. No diagnostics window: that needs
// the Qt part.
class MappedQtHost final : public Host {
public:
    explicit MappedQtHost(const std::string &core)
    {
        // Already mapped, so only a handle to it: nothing is loaded.
        void *qt = core.empty() ? nullptr : dlopen(core.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL);
        if (!qt) {
            dlerror();
            return;
        }
        const auto symbol = [qt](const char *name) {
            void *found = dlvsym(qt, name, "Qt_6");
            if (!found)
                dlerror();
            return found;
        };
        application_ = static_cast<void *const *>(symbol("_ZN16QCoreApplication4selfE"));
        processEvents_ = reinterpret_cast<ProcessEvents>(
            symbol("_ZN16QCoreApplication13processEventsE6QFlagsIN10QEventLoop17ProcessEventsFlagEE"));
        currentThread_ = reinterpret_cast<CurrentThread>(symbol("_ZN7QThread13currentThreadEv"));
        threadOf_ = reinterpret_cast<ThreadOf>(symbol("_ZNK7QObject6threadEv"));
        complete_ = application_ && processEvents_ && currentThread_ && threadOf_;
    }

    enum class Application {
        ThisThread,  // a Qt application, and this is its thread
        Unreachable, // one whose events these symbols cannot process
        None,        // none, or another thread's
    };
    Application application() const
    {
        if (!application_ || !*application_)
            return Application::None;
        if (!complete_)
            return Application::Unreachable;
        return threadOf_(*application_) == currentThread_() ? Application::ThisThread : Application::None;
    }

    void processEvents() override { processEvents_(kAllEvents); }
    // Qt's own events cannot wake us, so they are processed at least every
    // millisecond; a datagram ends the wait at once.
    bool wait(const UdpEndpoint &endpoint, uint32_t ms) override
    {
        return endpoint.waitReadable(std::min<uint32_t>(ms, 1));
    }
    std::unique_ptr<Monitor> createMonitor(const TData &) override { return nullptr; }

private:
    // QEventLoop::ProcessEventsFlags, a QFlags: passed as the int it holds.
    using ProcessEvents = void (*)(unsigned);
    using CurrentThread = void *(*)();
    using ThreadOf = void *(*)(const void *); // QObject::thread(), `this` first
    static constexpr unsigned kAllEvents = 0;

    void *const *application_ = nullptr; // QCoreApplication::self
    ProcessEvents processEvents_ = nullptr;
    CurrentThread currentThread_ = nullptr;
    ThreadOf threadOf_ = nullptr;
    bool complete_ = false;
};

// Said once a process, where a window is missed: in a Qt application.
void sayOnce(const std::string &problem, bool eventsGoOn)
{
    static std::once_flag said;
    std::call_once(said, [&] {
        const std::string line = "QLAN: " + problem + "; no diagnostics window" +
                                 (eventsGoOn ? ", the program's windows go on through its Qt\n"
                                             : ", and the program's windows wait with each exchange\n");
        std::fputs(line.c_str(), stderr);
    });
}

} // namespace

Host &currentHost()
{
    const std::string core = mappedQtCore();
    if (core.empty())
        return plainHost();
    // Tried once; Qt's libraries, once loaded, stay with the plug-in.
    static const PluginLoad plugin = loadQtPlugin();
    if (Host *host = plugin.entry ? plugin.entry(QLAN_BUILD) : nullptr)
        return *host;
    static MappedQtHost mappedQt(core);
    switch (mappedQt.application()) {
    case MappedQtHost::Application::ThisThread:
        sayOnce(plugin.problem, true);
        return mappedQt;
    case MappedQtHost::Application::Unreachable:
        sayOnce(plugin.problem, false);
        return plainHost();
    case MappedQtHost::Application::None:
        break;
    }
    // No application, or not its thread: the plug-in would not serve it
    // either.
    return plainHost();
}

} // namespace qlan
