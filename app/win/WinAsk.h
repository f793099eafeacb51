// What the windows' logic asks the user, through the system's common file
// dialogs and message boxes, owned by the window that asks: the active one.
#pragma once

#include "Ask.h"

namespace app::win {

class WinAsk : public forms::Ask {
public:
    std::optional<std::string> fileToSave(std::string_view title, const forms::FileKind &kind,
                                          std::string_view suggested) override;
    std::optional<std::string> fileToOpen(std::string_view title, const forms::FileKind &kind) override;
    bool yesNo(std::string_view title, std::string_view question) override;
    void tell(std::string_view title, std::string_view message, bool warning) override;
};

} // namespace app::win
