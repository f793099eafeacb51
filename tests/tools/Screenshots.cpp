// Renders the main window and the three dialogs after real use, through
// QLAN against the software module, on the offscreen platform.
// Usage: kx4860_screenshots OUTPUT_FOLDER
#include "../support/LoopbackModule.h"
#include "../support/Windows.h"
#include "Hlavni.h"

#include <QDir>
#include <cstdio>

namespace {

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

    TForm1 form;
    kx::TData &data = *form.data();
    data.interfaceType = 5;
    data.lanIp = "127.0.0.1";
    data.lanPort = module.server.port();
    data.moduleAddress = 1;
    form.show();

    bool ok = true;
    whenModal([&](QWidget *dialog) {
        click(dialog, "Button1");
        ok = save(dialog, out.filePath(QStringLiteral("connection-dialog.png"))) && ok;
        dialog->close();
    });
    form.Pipojen1Click();
    ok = save(&form, out.filePath(QStringLiteral("main-window.png"))) && ok;

    whenModal([&](QWidget *dialog) {
        click(dialog, "Button2");
        ok = save(dialog, out.filePath(QStringLiteral("address-dialog.png"))) && ok;
        dialog->close();
    });
    form.AdresaRychlost1Click();

    whenModal([&](QWidget *dialog) {
        click(dialog, "Button1");
        ok = save(dialog, out.filePath(QStringLiteral("network-dialog.png"))) && ok;
        dialog->close();
    });
    form.NastavAIN1Click();
    form.close();
    return ok ? 0 : 1;
}
