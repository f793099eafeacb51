// The main window's dialogs as a test sees them: which the menu asked to be
// shown, each doing what the test says.
#pragma once

#include "Hlavni.h"

#include <functional>
#include <vector>

class RecordingDialogs : public forms::Dialogs {
public:
    void run(forms::Dialog dialog, kx::TData &data) override
    {
        shown.push_back(dialog);
        if (inDialog)
            inDialog(data);
    }
    std::vector<forms::Dialog> shown;
    std::function<void(kx::TData &)> inDialog;
};
