// Renders the main window and the three dialogs after real use, through
// QLAN against the software module, on the offscreen platform.
// Usage: kx4860_screenshots OUTPUT_FOLDER
#include "../support/LoopbackModule.h"
#include "../support/Windows.h"
#include "MainWindow.h"

#include "ExeDir.h"
#include "kx4860/DriverAbi.h"

#include <QDir>
#include <cstdio>
#include <dlfcn.h>

namespace {

using namespace app;

bool save(QWidget *window, const QString &path)
{
    QCoreApplication::processEvents();
    const bool saved = window->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kx4860_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    LoopbackModule module;

    MainWindow form;
    kx::TData &data = *form.data();
    data.interfaceType = 5;
    data.lan.ip = "127.0.0.1";
    data.lan.port = module.server.port();
    data.moduleAddress = 1;
    form.show();

    bool ok = true;
    whenModal([&](QWidget *dialog) {
        click(dialog, "Button1");
        ok = save(dialog, out.filePath(QStringLiteral("connection-dialog.png"))) && ok;
        dialog->close();
    });
    form.form().Pipojen1Click();
    ok = save(&form, out.filePath(QStringLiteral("main-window.png"))) && ok;

    whenModal([&](QWidget *dialog) {
        click(dialog, "Button2");
        ok = save(dialog, out.filePath(QStringLiteral("address-dialog.png"))) && ok;
        dialog->close();
    });
    form.form().AdresaRychlost1Click();

    whenModal([&](QWidget *dialog) {
        click(dialog, "Button1");
        ok = save(dialog, out.filePath(QStringLiteral("network-dialog.png"))) && ok;
        dialog->close();
    });
    form.form().NastavAIN1Click();
    form.close();

    // QLAN's diagnostics window, shown at Init, after a sixteen-value reply.
    void *qlan = dlopen((kx::executableDir() / "QLAN.so").c_str(), RTLD_NOW);
    auto init = qlan ? reinterpret_cast<KxInitBlockFn>(dlsym(qlan, "QLAN_Init")) : nullptr;
    auto send = qlan ? reinterpret_cast<KxSendFn>(dlsym(qlan, "QLAN_Send")) : nullptr;
    auto done = qlan ? reinterpret_cast<KxDoneFn>(dlsym(qlan, "QLAN_Done")) : nullptr;
    if (!init || !send || !done)
        return 1;
    static const char host[] = "127.0.0.1";
    std::array<intptr_t, KX_INIT_BLOCK_SIZE> block{reinterpret_cast<intptr_t>(host), module.server.port(), 100};
    block[15] = 256;
    KxHandle handle = 0;
    std::array<int32_t, KX_ARRAY_SIZE> request{1, 202}, response{};
    int32_t status = 0, result = 0;
    ok = init(&handle, block.data()) == 0 && send(handle, request.data(), response.data(), &status, &result) == 0 &&
         result == 0 && ok;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == QStringLiteral(" QLAN"))
            ok = save(window, out.filePath(QStringLiteral("qlan-window.png"))) && ok;
    done(&handle);
    return ok ? 0 : 1;
}
