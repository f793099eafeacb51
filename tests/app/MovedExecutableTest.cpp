// The program's folder is found once at start: when its file is deleted or
// replaced while it runs (a package upgrade, a rebuild), the settings still
// go back where they were read from, not to "/W_kx4860.ini".
#include "../support/Cp1250Bytes.h"
#include "MainWindow.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace app;

namespace fs = std::filesystem;

// The program's part: start, lose the executable, close.
int runAsProgram(int argc, char **argv, const std::string &how)
{
    const fs::path self = fs::read_symlink("/proc/self/exe");
    QApplication app(argc, argv);
    MainWindow form;
    form.show();
    if (how == "delete") {
        fs::remove(self);
    } else {
        const fs::path next = self.string() + ".new";
        QFile file(QString::fromStdString(next.string()));
        if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n") < 0)
            return 3;
        file.close();
        fs::rename(next, self);
    }
    form.close();
    return 0;
}

TEST(MovedExecutable, SettingsLandWhereTheyWereRead)
{
    for (const char *how : {"delete", "replace"}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const fs::path folder = dir.path().toStdString();
        fs::copy_file(fs::read_symlink("/proc/self/exe"), folder / "W_KX4860");
        const QString settings = QString::fromStdString((folder / "W_kx4860.ini").string());
        {
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString(cp("[Připojení]\r\nRozhraní=USB-4860\r\nAdresa=7\r\n")));
        }
        const bool rootFileBefore = fs::exists("/W_kx4860.ini");

        QProcess program;
        program.setProgram(QString::fromStdString((folder / "W_KX4860").string()));
        program.setArguments({QStringLiteral("--as-program"), QString::fromLatin1(how)});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start();
        // A failed save would wait for its message box to be answered.
        const bool finished = program.waitForFinished(20000);
        if (!finished)
            program.kill();
        EXPECT_TRUE(finished) << how;
        EXPECT_EQ(program.exitCode(), 0) << how << program.readAllStandardError().toStdString();

        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), cp("[Připojení]\r\nRozhraní=USB-4860\r\nAdresa=7\r\nRychlost=9600\r\n"))
            << how;
        EXPECT_EQ(fs::exists("/W_kx4860.ini"), rootFileBefore) << how;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--as-program")
        return runAsProgram(argc, argv, argv[2]);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
