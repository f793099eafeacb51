// The main window: owns the connection record for the whole run, opens the
// dialogs from its menu and shows the connected module in its status bar.
#pragma once

#include "Ask.h"
#include "Dekl.h"
#include "Dialogs.h"
#include "Form.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace forms {

extern const Description kMainWindow;

// The commands of the tools menu, each disabled while a sequence runs.
inline constexpr std::string_view kToolsItems[] = {"HledatModuly1", "ZalohovatKonfiguraci1", "ObnovitKonfiguraci1",
                                                   "ZaznamKomunikace1"};
// ... and the connection's menus, which would do nothing then.
inline constexpr std::string_view kConnectionItems[] = {"Pipojen1", "Nastaven1"};

class TForm1 : public Form {
public:
    // FormCreate: the record, from the defaults and the settings file.
    TForm1();
    // FormClose, if the window has not closed yet.
    ~TForm1() override;

    void attachDialogs(Dialogs *dialogs) { dialogs_ = dialogs; }
    void attachAsk(Ask *ask) { ask_ = ask; }
    // Null when the record could not be allocated.
    kx::TData *data() const { return data_.get(); }
    // Why the settings could not be saved when the window closed; none when
    // they were (the close goes on either way). The user is told through
    // the Ask, or on `report` when no one may be there to answer (a signal,
    // the end of the session): one line, "W_KX4860: " and the reason.
    const std::optional<std::string> &saveError() const { return saveError_; }
    // Where the settings went when this close made the user's own file
    // because the program's folder is closed to it (told once: the next
    // run finds the file); none otherwise.
    const std::optional<std::string> &saveNotice() const { return saveNotice_; }
    void reportUnattended(std::FILE *report) { report_ = report; }

    // The settings into the file now, the window staying: the session
    // ends while a dialog is open, and the process will not outlive it.
    void saveSettings();

    void Pipojen1Click();
    void AdresaRychlost1Click();
    void NastavAIN1Click();
    void Konec2Click();
    void HledatModuly1Click();
    void ZalohovatKonfiguraci1Click();
    void ObnovitKonfiguraci1Click();
    void ZaznamKomunikace1Click();

private:
    void onChosen(MenuId item) override;
    void onOtherSequence(bool running) override;
    void setMenusEnabled(bool enabled);
    std::string connectionText() const;
    bool onClosing() override;
    void FormCreate();
    void FormClose();
    void refreshStatusPanels();
    void runDialog(Dialog dialog);

    std::unique_ptr<kx::TData> data_;
    kx::TData loaded_; // the record as the settings file gave it
    Dialogs *dialogs_ = nullptr;
    Ask *ask_ = nullptr;
    std::optional<std::string> saveError_;
    std::optional<std::string> saveNotice_;
    std::FILE *report_ = nullptr;
    bool closed_ = false;
};

} // namespace forms
