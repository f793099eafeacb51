// The binding where libraries are missing, incomplete, misbehaving, or lie
// only in the current directory. Beside this program: an incomplete QLAN,
// a QCOM860 whose _Done returns 11, a QUSB4860.so that is no library at all,
// and planted/QPCI4860.so.
#include "../support/FakeProbe.h"
#include "Qxxx860.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace kx;

QString textOf(uint8_t type, int32_t code)
{
    TextCodes codes{};
    DriverErrorText(type, uint32_t(code), codes);
    QString text;
    CodesToText(codes, text);
    return text;
}

TEST(BindingOdd, MissingLibraryGivesHundredPlusType)
{
    for (uint8_t type : {1, 4}) {
        KxHandle handle = 0;
        InitBlock block{};
        const int32_t code = DriverInit(type, handle, block);
        EXPECT_EQ(code, 100 + type);
        EXPECT_EQ(handle, 0u);
        const char *names[] = {"", "QPCI860.DLL", "", "QUSB4860.DLL", "QKX4860.DLL"};
        EXPECT_EQ(textOf(type, code), QStringLiteral("chyba inicializace knihovny ") + QString::fromLatin1(names[type]));
        EXPECT_EQ(DriverSetConfig(type, 1, 9600, 13, 2), kNotBound);
    }
}

TEST(BindingOdd, FileThatIsNoLibraryDoesNotLoad)
{
    ASSERT_TRUE(QFile::exists(executableDir() + QStringLiteral("/QUSB4860.so")));
    KxHandle handle = 0;
    EXPECT_EQ(DriverInit(3, handle, InitBlock{}), 103);
    EXPECT_EQ(textOf(3, 103), QStringLiteral("chyba inicializace knihovny QUSB4860.DLL"));
    ModuleArray request{}, response{};
    int32_t status = 0, result = 0;
    EXPECT_EQ(DriverSend(3, 1, request, response, status, result), kNotBound);
}

TEST(BindingOdd, IncompleteLibraryIsRefusedAndUnloaded)
{
    KxHandle handle = 0;
    InitBlock block{};
    static const char host[] = "127.0.0.1";
    block[0] = reinterpret_cast<std::intptr_t>(host);
    EXPECT_EQ(DriverInit(5, handle, block), 115);
    EXPECT_EQ(handle, 0u);
    EXPECT_FALSE(isLoaded("QLAN"));
    EXPECT_EQ(textOf(5, 115), QStringLiteral("chybná knihovna QLAN.DLL"));
    EXPECT_EQ(DriverDone(5, handle), kNotBound);
}

TEST(BindingOdd, DoneFailingStillUnloads)
{
    KxHandle handle = 0;
    InitBlock block{};
    block[0] = 1;
    ASSERT_EQ(DriverInit(0, handle, block), 0);
    ASSERT_TRUE(isLoaded("QCOM860"));
    EXPECT_EQ(DriverDone(0, handle), 11);
    EXPECT_EQ(handle, 0u) << "what _Done left in the variable";
    EXPECT_FALSE(isLoaded("QCOM860"));
    EXPECT_EQ(DriverDone(0, handle), kNotBound);
}

// Run twice: as it is, and with LD_LIBRARY_PATH naming the current directory.
TEST(BindingOdd, LibraryInCurrentDirectoryIsNotLoaded)
{
    const QString planted = executableDir() + QStringLiteral("/planted");
    ASSERT_TRUE(QFile::exists(planted + QStringLiteral("/QPCI4860.so")));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(planted));
    KxHandle handle = 0;
    InitBlock block{};
    const int32_t code = DriverInit(2, handle, block);
    QDir::setCurrent(before);
    EXPECT_EQ(code, 102);
    EXPECT_EQ(handle, 0u);
    void *loaded = dlopen(QFile::encodeName(planted + QStringLiteral("/QPCI4860.so")).constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(loaded, nullptr);
    if (loaded)
        dlclose(loaded);
}

} // namespace
