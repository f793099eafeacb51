// The main window: owns the connection record for the whole run, opens the
// dialogs from its menu and shows the connected module in its status bar.
#pragma once

#include "Ask.h"
#include "Dekl.h"
#include "Form.h"

#include <memory>
#include <optional>
#include <string>

namespace forms {

extern const Description kMainWindow;

enum class Dialog { Connection, AddressAndBaud, Network, FindModules, Restore };

// How the main window's renderer shows a dialog.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A new dialog of the kind on the record, shown modally; returns when
    // it has closed.
    virtual void run(Dialog dialog, kx::TData &data) = 0;
};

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
    // they were (the close goes on either way).
    const std::optional<std::string> &saveError() const { return saveError_; }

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
    bool closed_ = false;
};

} // namespace forms
