// QLAN.so through dlopen from this program's folder, and the simulators as
// servers in this process, started when first asked for.
#include "../QlanLibrary.h"
#include "Server.h"

#include <dlfcn.h>
#include <iconv.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace qlantest {

namespace {

// The outcome of the one attempt to load: the error text is set only when the handle is null.
struct Loaded {
    void *handle = nullptr;
    std::string error;
};

const Loaded &library()
{
    // Loaded on the first call and not closed here, so addresses handed out by symbol() stay valid
    // for the whole run.
    static const Loaded loaded = [] {
        Loaded l;
        // The link leads to the running program itself, so the folder does not depend on the
        // current directory.
        const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "QLAN.so";
        // RTLD_NOW resolves the library's undefined functions at once, so a missing one shows up
        // here as a load error and not in the middle of a test. RTLD_LOCAL keeps its symbols out
        // of the global scope, so they are reached through dlsym.
        l.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!l.handle)
            l.error = dlerror();
        return l;
    }();
    return loaded;
}

// The simulators of tests/windows/CMakeLists.txt's qlan_sims, by name.
void faultsOf(const std::string &name, sim::Faults &f)
{
    // A name that matches no branch, such as the empty one, leaves the faults at their defaults.
    if (name == "drop")
        f.drop = true;
    else if (name == "wrong_echo")
        f.wrongEcho = true;
    else if (name == "non_hex")
        f.nonHex = true;
    else if (name == "bad_checksum")
        f.badChecksum = true;
    else if (name == "lower_case")
        f.letterCase = sim::Faults::Case::LowerAll;
    else if (name == "lower_case_data")
        f.letterCase = sim::Faults::Case::LowerData;
    else if (name == "reply24")
        f.replyLength = 24;
    else if (name == "reply25")
        f.replyLength = 25;
    else if (name == "sixteen")
        f.sixteenBytes = true;
    else if (name == "padded")
        f.padTo = 3000;
    else if (name.starts_with("stray") || name == "flood")
        f.strayFrom = "127.0.0.2";
    // Not part of the chain above, because this name and "flood" have already been given strayFrom
    // there and need further settings.
    if (name == "stray_only")
        f.delayMs = 10000;
    if (name == "flood") {
        f.floodCount = 200;
        f.floodSize = 4000;
    }
}

} // namespace

bool loaded()
{
    return library().handle != nullptr;
}

std::string loadError()
{
    return library().error;
}

void *symbol(const char *name)
{
    // With glibc a null handle would mean RTLD_DEFAULT, and dlsym would search the whole program
    // instead of finding nothing.
    return loaded() ? dlsym(library().handle, name) : nullptr;
}

uint16_t simPort(const char *name)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<sim::Server>> servers;
    const std::lock_guard lock(mutex);
    // A new name gets an empty pointer here, which marks the server as still to be made. Later
    // calls return the same server's port.
    auto &server = servers[name];
    if (!server) {
        server = std::make_unique<sim::Server>("127.0.0.1", 0);
        sim::Faults faults;
        faultsOf(name, faults);
        // Set before the start, so that even the first request meets the faults.
        server->setFaults(faults);
        server->start();
    }
    return server->port();
}

std::vector<HostKind> hostKinds()
{
    return {HostKind::Console};
}

void onHostThread(HostKind, const std::function<void()> &body)
{
    // Returns only when the body has finished, so the body may use the caller's locals by
    // reference.
    std::thread(body).join();
}

std::string windows1250(const std::string &utf8)
{
    const iconv_t convert = iconv_open("WINDOWS-1250", "UTF-8");
    if (convert == iconv_t(-1))
        return "(no converter to Windows-1250)";
    // Windows-1250 uses one byte per character and UTF-8 at least one, so the input's size is
    // always enough for the output.
    std::string in = utf8, out(utf8.size(), '\0');
    char *from = in.data(), *to = out.data();
    size_t left = in.size(), room = out.size();
    const size_t done = iconv(convert, &from, &left, &to, &room);
    iconv_close(convert);
    if (done == size_t(-1) || left != 0)
        return "(not in Windows-1250)";
    // room is what was left unused: "ač" is three bytes in UTF-8 and two in Windows-1250, so room
    // is 1 and the text is cut to 2.
    out.resize(out.size() - room);
    return out;
}

} // namespace qlantest
