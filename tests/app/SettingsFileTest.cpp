// The settings file the program writes after a user's first connection is,
// byte for byte, tests/golden/W_kx4860.ini (the simulator's port in place of
// @PORT@): W_KX4860.exe is held to the same file under wine for the same
// steps (tests/windows/app), so that the two programs' files are the same.
#include "../support/SettingsFile.h"
#include "../support/LoopbackModule.h"
#include "../support/Windows.h"
#include "MainWindow.h"

#include <QComboBox>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using namespace app;

std::string golden(uint16_t port)
{
    std::ifstream file(KX_GOLDEN_SETTINGS, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find("@PORT@");
    if (at != std::string::npos)
        bytes.replace(at, 6, std::to_string(port));
    return bytes;
}

TEST(SettingsFile, AfterAFirstConnectionIsTheGoldenFile)
{
    LoopbackModule module;
    module.server.setAddress(7);
    SettingsFile file;
    ASSERT_EQ(file.read(), "") << "none at first";
    MainWindow form;
    form.show();
    QString status;
    whenModal([&](QWidget *dialog) {
        child<QComboBox>(dialog, "ComboBox2")->setCurrentIndex(5); // LAN rozhraní PC
        setText(dialog, "Edit2", QStringLiteral("127.0.0.1"));
        setText(dialog, "Edit3", QString::number(module.server.port()));
        setText(dialog, "Edit4", QStringLiteral("300"));
        setText(dialog, "Edit1", QStringLiteral("7"));
        child<QComboBox>(dialog, "ComboBox1")->setCurrentIndex(5); // 19200 Bd
        click(dialog, "Button1");
        status = textOf(dialog, "Panel1");
        click(dialog, "Button2");
    });
    form.form().Pipojen1Click();
    EXPECT_EQ(status, QStringLiteral("Připojení úspěšně inicializováno. Připojen modul   KX-4860  v.2.01"));
    form.form().Konec2Click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());

    const std::string expected = golden(module.server.port());
    ASSERT_NE(expected, "") << KX_GOLDEN_SETTINGS;
    EXPECT_EQ(file.read(), expected);
}

} // namespace
