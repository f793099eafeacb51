// What the windows' logic asks the user, through Qt's file dialogs and
// message boxes, over the window that asks.
#pragma once

#include "Ask.h"

class QWidget;

namespace app {

class QtAsk : public forms::Ask {
public:
    explicit QtAsk(QWidget *parent)
        : parent_(parent)
    {
    }

    std::optional<std::string> fileToSave(std::string_view title, const forms::FileKind &kind,
                                          std::string_view suggested) override;
    std::optional<std::string> fileToOpen(std::string_view title, const forms::FileKind &kind) override;
    bool yesNo(std::string_view title, std::string_view question) override;
    void tell(std::string_view title, std::string_view message, bool warning) override;

private:
    QWidget *owner() const;

    QWidget *parent_;
};

} // namespace app
