// "Hledat moduly" of W_KX4860.exe, its broadcast search, under wine inside
// the namespace plant (tests/support/netns-plant.sh, wine-run.sh --plant):
// connected to the plant's module at 10.1.0.10, the whole network searched,
// each module a row once, the foreign one marked, and a screenshot of it
// into the test's folder. Skipped anywhere but inside the plant: a broadcast
// never leaves it.
#include "Program.h"
#include "Screenshot.h"

#include "HledatModuly.h"
#include "Pripojeni.h"
#include "Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace winapp;
namespace text = forms::text;

using Rows = std::vector<std::vector<std::string>>;

constexpr int kLan = 5;       // "LAN rozhraní PC"
constexpr int kBroadcast = 2; // "Celá síť (všesměrově)"

TEST(W_KX4860Broadcast, FindsThePlantsModulesOnce)
{
    if (environment("KX_PLANT").empty())
        GTEST_SKIP() << "only inside tests/support/netns-plant.sh";
    std::unique_ptr<Program> program;
    try {
        program = std::make_unique<Program>();
    } catch (const std::exception &error) {
        FAIL() << error.what();
    }
    // Connected to the plant's module at address 1, as a user does it.
    program->choose("&Připojení");
    const Window connection = program->dialog(forms::kConnectionDialog);
    ASSERT_TRUE(connection.exists());
    connection.choose("ComboBox2", kLan);
    connection.type("Edit2", "10.1.0.10");
    connection.type("Edit3", "5000");
    connection.type("Edit4", "1000"); // the search's wait too: generous
    connection.type("Edit1", "1");
    connection.press("Button1");
    EXPECT_EQ(connection.text("Panel1"), std::string(text::kConnected) + "KX-4860  v.2.01");
    connection.press("Button2");
    ASSERT_TRUE(Program::gone(connection));

    program->choose("Hledat moduly");
    const Window dialog = program->dialog(forms::kFindModulesDialog);
    ASSERT_TRUE(dialog.exists());
    dialog.choose("ComboBox1", kBroadcast);
    dialog.type("Edit1", "0");
    dialog.type("Edit2", "15");
    // Posted, as a click is: the search runs in the button's handler.
    PostMessageW(dialog.control("Button1"), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.panelOnceItIs("StatusPanel", text::searchDone(3)), text::searchDone(3));

    Rows rows = dialog.rows("ListView1");
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a[1] < b[1]; });
    const std::string unreachable(text::kUnreachable);
    EXPECT_EQ(rows, (Rows{{"1", "10.1.0.10", "5000", "KX-4860 ", "2.01", ""},
                          {"7", "10.2.0.20", "5000", "KX-4860 ", "2.01", ""},
                          {"1", "10.3.0.30", "5000", "KX-4860 ", "2.01", unreachable}}));
    EXPECT_EQ(dialog.text("Label7"), text::searchCount(16, 16, 3));
    EXPECT_TRUE(dialog.enabled("Button1"));
    // The reach column and the status text, seen whole under wine too.
    shoot(dialog, "find-modules-broadcast-windows.png");
}

} // namespace
