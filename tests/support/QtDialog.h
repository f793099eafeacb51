// A dialog of forms/ drawn by Qt, as the main window opens it: its logic
// on the record, its window built by the Qt renderer.
#pragma once

#include "Dekl.h"
#include "Dialog.h"

#include <QLabel>

template <typename Logic> struct LogicOf {
    explicit LogicOf(kx::TData *data)
        : logic(data)
    {
    }
    Logic logic;
};

// The logic is made before the window that draws it.
template <typename Logic> class QtDialog : private LogicOf<Logic>, public app::Dialog {
public:
    explicit QtDialog(kx::TData *data, QWidget *parent = nullptr)
        : LogicOf<Logic>(data)
        , app::Dialog(LogicOf<Logic>::logic, parent)
    {
    }
    Logic &form() { return LogicOf<Logic>::logic; }
};
