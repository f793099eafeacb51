// The diagnostics window of a QLAN instance: its parameters and the bytes,
// status and timing of its latest exchange. Read only; closing it hides it.
#pragma once

#include "Host.h"
#include "MonitorTexts.h"

#include <QWidget>
#include <array>

class QLabel;

namespace qlan {

struct TData;

// The window's font: "MS Sans Serif" 11 pixels high, else a face of the
// same metrics (Liberation Sans, Arial), else the system's sans serif.
QFont monitorFont();

class TForm1 : public QWidget, public Monitor {
public:
    explicit TForm1(const TData &data);

    // Sets every value label but the version from the record.
    void RefreshWindow();

    void refresh() override { RefreshWindow(); }
    // What QLAN_SetConfig is about to store.
    void showSettings(uint32_t baud, uint32_t timeout, uint32_t repetitions) override;
    void showWindow() override { show(); }
    void *nativeWindow() override { return static_cast<QWidget *>(this); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    const TData &data_;
    std::array<QLabel *, monitor::Count> values_{};
};

} // namespace qlan
