// Owns one loaded driver library file. Looks in the executable's directory
// first, then in the system's library path, never in the current directory.
#pragma once

#include <QString>

namespace kx {

class DriverLibrary {
public:
    DriverLibrary() = default;
    ~DriverLibrary() { unload(); }
    DriverLibrary(const DriverLibrary &) = delete;
    DriverLibrary &operator=(const DriverLibrary &) = delete;

    // stem: the file name without the platform's suffix, "QLAN" for example.
    bool load(const QString &stem);
    void unload();
    // Forgets the library without unloading it, for code that must outlive us.
    void release() { handle_ = nullptr; }
    bool isLoaded() const { return handle_ != nullptr; }
    // Null when the library lacks the symbol.
    void *symbol(const char *name) const;

    static QString fileName(const QString &stem);

private:
    void *handle_ = nullptr;
};

} // namespace kx
