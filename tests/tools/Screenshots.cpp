// Renders the main window, the three dialogs and the tools windows after
// real use, through QLAN against the software module (three of them for a
// search), on the offscreen platform.
// Usage: kx4860_screenshots OUTPUT_FOLDER
#include "../forms/ScriptedAsk.h"
#include "../support/LoopbackModule.h"
#include "../support/Windows.h"
#include "BackupFile.h"
#include "Dialog.h"
#include "FieldValues.h"
#include "MainWindow.h"
#include "ObnovitKonfiguraci.h"

#include "ExeDir.h"
#include "MonitorTexts.h"
#include "kx4860/DriverAbi.h"
#include "kx4860/ResultCodes.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>
#include <cstdio>
#include <dlfcn.h>

namespace {

using namespace app;

// Opens the windows one after another against software modules on loopback, works their controls
// and saves a picture of each. Every picture that reaches the disk puts its name in `written`, and
// main compares that list with this one at the end. A picture saved under a new name must be added
// here too, or its absence goes unnoticed.
const QString kShots[] = {QStringLiteral("connection-dialog.png"), QStringLiteral("main-window.png"),
                          QStringLiteral("address-dialog.png"),    QStringLiteral("network-dialog.png"),
                          QStringLiteral("qlan-window.png"),       QStringLiteral("find-modules-dialog.png"),
                          QStringLiteral("restore-dialog.png")};

// Each file written in this run; a window that never came up leaves a gap.
QStringList written;

void save(QWidget *window, const QDir &out, const QString &name)
{
    QCoreApplication::processEvents();
    const QString path = out.filePath(name);
    // A picture left from an earlier run would otherwise pass the size check below and hide a
    // failed save.
    QFile::remove(path);
    if (window->grab().save(path) && QFileInfo(path).size() > 0) {
        written << name;
        std::printf("wrote %s\n", qPrintable(path));
    } else {
        std::fprintf(stderr, "kx4860_screenshots: could not write %s\n", qPrintable(path));
    }
}

} // namespace

// Returns 2 for a wrong argument count, 1 when the folder, the library or an entry point cannot be
// had or a picture is not written exactly once, and 0 otherwise.
int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform when constructed; a platform set
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kx4860_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "kx4860_screenshots: cannot make %s\n", qPrintable(out.path()));
        return 1;
    }
    LoopbackModule module;

    MainWindow form;
    // A reference into the window's own record, so the settings below reach the window itself, not
    // a copy.
    kx::TData &data = *form.data();
    data.interfaceType = 5;
    data.lan.ip = "127.0.0.1";
    data.lan.port = module.server.port();
    data.moduleAddress = 1;
    form.show();

    // Armed before the call that opens the dialog, because the action runs from the dialog's own
    // event loop. Closing the dialog lets that call return; if none comes up within five seconds
    // the action is dropped and the picture is missing at the end.
    whenModal([&](QWidget *dialog) {
        click(dialog, "Button1");
        save(dialog, out, QStringLiteral("connection-dialog.png"));
        dialog->close();
    });
    form.form().Pipojen1Click();
    save(&form, out, QStringLiteral("main-window.png"));

    whenModal([&](QWidget *dialog) {
        click(dialog, "Button2");
        save(dialog, out, QStringLiteral("address-dialog.png"));
        dialog->close();
    });
    form.form().AdresaRychlost1Click();

    whenModal([&](QWidget *dialog) {
        click(dialog, "Button1");
        save(dialog, out, QStringLiteral("network-dialog.png"));
        dialog->close();
    });
    form.form().NastavAIN1Click();

    // A search of three hosts, each with a module.
    sim::Server second("127.0.0.2", module.server.port());
    // The same port as the first module, which got an ephemeral one; the three differ only in
    // address, matching the range typed into Edit3.
    sim::Server third("127.0.0.3", module.server.port());
    second.start();
    third.start();
    whenModal([&](QWidget *dialog) {
        child<QComboBox>(dialog, "ComboBox1")->setCurrentIndex(1);
        setText(dialog, "Edit1", QStringLiteral("1"));
        setText(dialog, "Edit3", QStringLiteral("127.0.0.1-127.0.0.3"));
        click(dialog, "Button1");
        auto *table = child<QTreeWidget>(dialog, "ListView1");
        // Rows count from 0, so this picks the second one.
        table->setCurrentItem(table->topLevelItem(1));
        save(dialog, out, QStringLiteral("find-modules-dialog.png"));
        dialog->close();
    });
    form.form().HledatModuly1Click();

    // A backup that differs from the module in its gateway and UDP port.
    {
        kx::TKonfigurace wanted;
        // Starts from the module's own bytes, so that the fields set after the loop make the
        // difference; set before it, they would be overwritten.
        for (const uint8_t r : kx::readOrder(kx::allFields()))
            kx::setRegisterByte(wanted, r, module.server.registerValue(r));
        wanted.gateway = {192, 168, 0, 1};
        wanted.udpPort = 5001;
        kx::Identification id;
        id.typeName = "KX-4860 ";
        id.version = "2.01";
        TempFolder folder;
        ScriptedAsk ask;
        ask.file = folder.file("zaloha.json");
        TempFolder::write(*ask.file, kx::backupFileText(kx::makeBackup(id, wanted, 1797411127)));
        // Given pointers to data and ask, and drawn by restore, so the order of declaration
        // matters: the window goes first, then the logic, then what it was given.
        forms::TObnovitKonfiguraci logic(&data, &ask);
        Dialog restore(logic, &form);
        // Shown without a modal loop, so the click and the picture follow directly and whenModal
        // is not needed.
        restore.show();
        click(&restore, "Button1");
        save(&restore, out, QStringLiteral("restore-dialog.png"));
    }
    form.close();

    // QLAN's diagnostics window, shown at Init, after a sixteen-value reply.
    const std::filesystem::path library = kx::executableDir() / "QLAN.so";
    void *qlan = dlopen(library.c_str(), RTLD_NOW);
    if (!qlan) {
        std::fprintf(stderr, "kx4860_screenshots: %s\n", dlerror());
        return 1;
    }
    auto init = reinterpret_cast<KxInitBlockFn>(dlsym(qlan, "QLAN_Init"));
    auto send = reinterpret_cast<KxSendFn>(dlsym(qlan, "QLAN_Send"));
    auto done = reinterpret_cast<KxDoneFn>(dlsym(qlan, "QLAN_Done"));
    if (!init || !send || !done) {
        std::fprintf(stderr, "kx4860_screenshots: %s lacks an entry point\n", library.c_str());
        return 1;
    }
    // The init block carries only the address of this text; static storage keeps it valid for as
    // long as the library may use it.
    static const char host[] = "127.0.0.1";
    std::array<intptr_t, KX_INIT_BLOCK_SIZE> block{reinterpret_cast<intptr_t>(host), module.server.port(), 100};
    block[KX_INIT_FLAGS] = KX_INIT_SHOW_WINDOW;
    KxHandle handle = 0;
    std::array<int32_t, KX_ARRAY_SIZE> request{1, 202}, response{};
    int32_t status = 0, result = 0;
    const int32_t opened = init(&handle, block.data());
    // A failure here only prints; the run goes on to its end and returns 1 because qlan-window.png
    // is missing from `written`.
    if (opened != kx4860::kOk)
        std::fprintf(stderr, "kx4860_screenshots: QLAN_Init gave %d\n", int(opened));
    else if (send(handle, request.data(), response.data(), &status, &result) != kx4860::kOk || result != kx4860::kOk)
        std::fprintf(stderr, "kx4860_screenshots: the exchange gave %d\n", int(result));
    else {
        // The length is passed along, so the conversion does not depend on a terminating zero.
        const QString caption = QString::fromUtf8(qlan::kMonitorCaption.data(), int(qlan::kMonitorCaption.size()));
        int shown = 0;
        // The library's window belongs to this process's QApplication, so it is found among the
        // top-level windows by its caption.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowTitle() == caption) {
                ++shown;
                save(window, out, QStringLiteral("qlan-window.png"));
            }
        }
        if (shown != 1)
            std::fprintf(stderr, "kx4860_screenshots: %d diagnostics windows shown, not one\n", shown);
    }
    // Also reached after a failed exchange, and only after the picture is taken, while the window
    // is still up.
    if (handle != 0)
        done(&handle);

    bool ok = true;
    for (const QString &name : kShots) {
        // Counts rather than looks up: two visible windows with the diagnostics caption would save
        // qlan-window.png twice, giving 2 here and an exit code of 1, just as 0 would.
        const auto times = written.count(name);
        if (times != 1) {
            std::fprintf(stderr, "kx4860_screenshots: %s written %d times, not once\n", qPrintable(name), int(times));
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
