// Compiled, never run, by the tests forms_names_when_built_*: a window's own
// code names its controls and menu items as the windows of forms/ do. With
// the names its table has it builds; any name the table lacks stops the
// build at the look-up, and so does a name handed over as a plain string.
#include "Form.h"

#include <array>
#include <string_view>

#ifndef KX_CONTROL
#define KX_CONTROL "Edit1"
#endif
#ifndef KX_MENU_ITEM
#define KX_MENU_ITEM "Konec1"
#endif

namespace {

using namespace forms;

constexpr std::array<Control, 3> kControls = {{
    {Kind::Edit, "Edit1", 8, 8, 60, 21, "", 0},
    {Kind::Button, "Button1", 8, 40, 60, 25, "Ok", 1},
    {Kind::Panel, "StatusPanel", 0, 0, 100, kStatusBarHeight},
}};

constexpr std::array<MenuItem, 2> kMenu = {{
    {"Soubor1", "&Soubor"},
    {"Konec1", "&Konec", 0},
}};

const Description kWindow = {"Probe", "Probe", 100, 80, true, kControls, kMenu};

consteval ControlId id(std::string_view name)
{
    return controlOf(kControls, name);
}

consteval MenuId menuId(std::string_view name)
{
    return menuItemOf(kMenu, name);
}

class Probe : public Form {
public:
    Probe()
        : Form(kWindow)
    {
    }

private:
    void onPressed(ControlId button) override
    {
        if (button == id("Button1"))
#ifdef KX_PLAIN_STRING
            setText(KX_CONTROL, "pressed");
#else
            setText(id(KX_CONTROL), "pressed");
#endif
    }
    void onChosen(MenuId item) override
    {
        if (item == menuId(KX_MENU_ITEM))
            close();
    }
};

} // namespace

// Something of the file's own that uses the window, so that all of it is
// compiled.
void probeNamesWhenBuilt()
{
    Probe probe;
    probe.pressed("Button1");
}
