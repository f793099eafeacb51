// The diagnostics window of a QLAN instance: its parameters and the bytes,
// status and timing of its latest exchange. Read only; closing it hides it.
#pragma once

#include <QWidget>

class QLabel;

namespace qlan {

struct TData;

class TForm1 : public QWidget {
public:
    explicit TForm1(const TData &data);

    // Sets every value label but the version from the record.
    void RefreshWindow();
    // What QLAN_SetConfig is about to store.
    void ShowSettings(uint32_t baud, uint32_t timeout, uint32_t repetitions);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *addPair(const char *captionName, const QString &caption, int x, int y, const char *valueName,
                    int valueX);

    const TData &data_;
    const QString host_; // fixed from Init on
    QLabel *Label4, *Label34, *Label16, *Label18, *Label20, *Label22, *Label26, *Label28;
    QLabel *Label6, *Label8, *Label10, *Label12, *Label14, *Label24, *Label32, *Label30;
};

} // namespace qlan
