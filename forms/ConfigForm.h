// What the two dialogs that edit the module's configuration share (the
// address and baud rate dialog, the network parameters dialog): a working
// copy of the record's configuration taken at every opening, a status bar
// of one panel whose every text is painted at once, and module sequences on
// the record's connection.
#pragma once

#include "Dekl.h"
#include "Form.h"
#include "Sequences.h"
#include "Texts.h"

#include <string>

namespace forms {

class ConfigForm : public Form {
public:
    // The main window's record; the window never owns it. Null: the window
    // does nothing at all. `status`: the status bar's panel.
    ConfigForm(const Description &description, kx::TData *data, ControlId status);

    const kx::TKonfigurace &working() const { return working_; }

protected:
    // Shows a text in the status panel, painted at once.
    void status(std::string_view text);
    // The working copy from the record, shown by `show`.
    template <typename Show> void takeFromRecord(Show show)
    {
        if (!data_)
            return;
        working_ = data_->module;
        show(working_);
        status(text::kNoMessage);
    }
    // Connected flag set and a driver handle.
    bool connectionOpen() const;
    kx::Connection connection() const;
    // The pause between transactions, and progress shown in the panel.
    kx::Hooks hooks(std::string (*progress)(int percent));
    void showFailure(const kx::SequenceResult &result);
    // A button's module sequence: nothing without a record, the
    // not-connected message without a connection.
    template <typename Body> void runSequence(Body body)
    {
        if (!data_)
            return;
        if (!connectionOpen())
            return status(text::kNotConnected);
        const Sequence sequence(*this);
        body();
    }
    // "Ok": the working copy goes to the record when `check` passes; the
    // window closes in either case.
    template <typename Check> void keepAndClose(Check check)
    {
        if (!data_)
            return;
        if (check(working_))
            data_->module = working_;
        close();
    }

    kx::TData *data_;
    kx::TKonfigurace working_;

private:
    ControlId status_;
};

} // namespace forms
