// What every window's description owes its renderers: names they can find
// the controls by, places inside the window, a tab order without gaps, a
// menu whose access keys differ; and the catalogue of the texts each
// control can show names controls the window has.
#include "Hlavni.h"
#include "HledatModuly.h"
#include "NastavAdr.h"
#include "ObnovitKonfiguraci.h"
#include "Pripojeni.h"
#include "SitoveParam.h"
#include "Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace forms;

// The first test walks this list, so a window left out of it goes unchecked there; the menu test
// reads kMainWindow by itself.
const Description *const kWindows[] = {&kMainWindow,    &kConnectionDialog,  &kAddressDialog,
                                       &kNetworkDialog, &kFindModulesDialog, &kRestoreDialog};

TEST(Descriptions, NamesPlacesAndTabOrder)
{
    for (const Description *window : kWindows) {
        SCOPED_TRACE(std::string(window->name));
        // Made anew for each window: two windows may both have an Edit1, one window may not.
        std::set<std::string_view> names;
        std::vector<int> tabs;
        for (const Control &c : window->controls) {
            EXPECT_TRUE(names.insert(c.name).second) << c.name << " twice";
            // A panel is let off the bounds. For the rest, a control lower than one line of text,
            // a height of 0 included, counts as kFontPixels high, and the status bar's strip at
            // the bottom is not theirs to use.
            if (c.kind != Kind::Panel) {
                EXPECT_GE(c.x, 0) << c.name;
                EXPECT_LE(c.x + c.width, window->width) << c.name;
                EXPECT_LE(c.y + std::max(c.height, kFontPixels), window->height - kStatusBarHeight) << c.name;
            }
            const bool input =
                c.kind == Kind::Edit || c.kind == Kind::List || c.kind == Kind::Button || c.kind == Kind::Table;
            // Checked both ways: an edit field without a tab number fails, and so does a label
            // that has one. A negative tab means no stop.
            EXPECT_EQ(c.tab >= 0, input) << c.name << ": inputs, and inputs only, are tab stops";
            if (c.tab >= 0)
                tabs.push_back(c.tab);
        }
        // Once sorted, each number must equal its index: 0, 1, 3 fails at index 2 for the gap, and
        // 0, 1, 1 at the same index for the repeat.
        std::sort(tabs.begin(), tabs.end());
        for (size_t i = 0; i < tabs.size(); ++i)
            EXPECT_EQ(tabs[i], int(i)) << "the tab order has no gap and no place twice";
        for (const auto &[control, text] : text::everyText(*window))
            EXPECT_TRUE(names.count(control)) << control << " in the catalogue of texts";
        for (const text::Cell &cell : text::everyCell(*window)) {
            const auto table = std::find_if(window->controls.begin(), window->controls.end(),
                                            [&](const Control &c) { return c.name == cell.table; });
            // ASSERT, not EXPECT: the next check reads through the iterator, which must not be the
            // end.
            ASSERT_NE(table, window->controls.end()) << cell.table;
            EXPECT_LT(cell.column, table->columns.size()) << cell.text;
        }
        // Alt and a letter reaches one control only.
        std::set<char32_t> keys;
        for (const Control &c : window->controls) {
            // accessKey gives 0 for a text without a mark, so unmarked controls do not clash with
            // one another.
            if (const char32_t key = accessKey(c.text)) {
                EXPECT_TRUE(keys.insert(key).second) << c.name << ": its access key twice";
            }
        }
        // Enter presses one button at most.
        EXPECT_LE(std::count_if(window->controls.begin(), window->controls.end(),
                                [](const Control &c) { return c.isDefault; }),
                  1);
        EXPECT_FALSE(text::everyText(*window).empty());
    }
}

TEST(Descriptions, TheMenusAccessKeys)
{
    std::vector<char32_t> keys;
    // A negative parent marks an item of the menu bar itself. The keys are compared in the order
    // of the description, so moving an item fails here too.
    for (const MenuItem &item : kMainWindow.menu) {
        if (item.parent < 0)
            keys.push_back(accessKey(item.caption));
    }
    EXPECT_EQ(keys, (std::vector<char32_t>{'P', 'N', 'K', 'T'})); // &Připojení, &Nastavení, &Konec, Nás&troje
    EXPECT_EQ(withoutMark("&Připojení"), "Připojení");
    EXPECT_EQ(withoutMark("A && B"), "A & B");
    EXPECT_EQ(accessKey("A && B"), 0u);
    EXPECT_EQ(accessKey("Síťové parametry"), 0u);
    EXPECT_EQ(accessKey("&čas"), U'č') << "a letter beyond ASCII as it is";
}

} // namespace
