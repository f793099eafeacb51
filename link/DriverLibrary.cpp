#include "DriverLibrary.h"

#include "ExeDir.h"

#include <QDir>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#include <climits>
#endif

namespace kx {

#ifdef _WIN32

QString DriverLibrary::fileName(const QString &stem)
{
    return stem + QStringLiteral(".DLL");
}

bool DriverLibrary::load(const QString &stem)
{
    unload();
    // The application directory, then System32; never the current directory.
    const QString path = QDir::toNativeSeparators(executableDir() + u'/' + fileName(stem));
    HMODULE module = LoadLibraryExW(reinterpret_cast<LPCWSTR>(path.utf16()), nullptr, 0);
    if (!module)
        module = LoadLibraryExW(reinterpret_cast<LPCWSTR>(fileName(stem).utf16()), nullptr,
                                LOAD_LIBRARY_SEARCH_SYSTEM32);
    handle_ = module;
    return handle_ != nullptr;
}

void DriverLibrary::unload()
{
    if (handle_)
        FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

void *DriverLibrary::symbol(const char *name) const
{
    return handle_ ? reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

#else

QString DriverLibrary::fileName(const QString &stem)
{
    return stem + QStringLiteral(".so");
}

namespace {

// The directory the dynamic loader took a library from.
QString originOf(void *handle)
{
    char origin[PATH_MAX] = {};
    if (dlinfo(handle, RTLD_DI_ORIGIN, origin) != 0)
        return {};
    return QFileInfo(QString::fromLocal8Bit(origin)).canonicalFilePath();
}

} // namespace

bool DriverLibrary::load(const QString &stem)
{
    unload();
    const QString name = fileName(stem);
    const QString exeDir = executableDir();
    const QString local = exeDir + u'/' + name;
    if (QFileInfo::exists(local)) {
        handle_ = dlopen(QFile::encodeName(local).constData(), RTLD_NOW | RTLD_LOCAL);
        return handle_ != nullptr;
    }
    // A bare name makes the loader search the system's library path. An
    // empty or "." entry of LD_LIBRARY_PATH would reach the current
    // directory, so a library found there is refused.
    handle_ = dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ && originOf(handle_) == QDir::current().canonicalPath() &&
        QDir::current().canonicalPath() != QFileInfo(exeDir).canonicalFilePath())
        unload();
    return handle_ != nullptr;
}

void DriverLibrary::unload()
{
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
}

void *DriverLibrary::symbol(const char *name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}

#endif

} // namespace kx
