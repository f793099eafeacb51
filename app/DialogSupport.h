// What the windows share: their font and place, the text of a result code,
// the pause between module transactions, the one-panel status bar, one
// register transaction, and the guard against overlapping sequences.
#pragma once

#include "Dekl.h"

#include <QDialog>
#include <QFont>
#include <QString>
#include <vector>

class QLabel;
class QPushButton;
class QStatusBar;

// "MS Sans Serif" of height -11, or the nearest font the system has.
QFont FormFont();
void CenterOnScreen(QWidget *window);

// The message of a result code for the interface type, as the windows show it.
QString ResultText(uint8_t interfaceType, int32_t code);

// Status texts of the module sequences.
QString ReadingProgress(int percent);
QString WritingProgress(int percent);
QString NotConnectedText();

// Lets the pending window messages be processed, then waits 1 ms.
void ProcessMessagesAndSleep();

// Command 102 (read) or 103 (write) of register R with data bytes
// 0, R, R, V, V. Returns the status; after success `value` holds the
// register's value.
uint8_t RegisterTransaction(uint8_t interfaceType, KxHandle handle, uint8_t address, uint8_t command,
                            uint8_t registerIndex, uint8_t v, uint8_t &value);

inline constexpr uint8_t kReadRegister = 102;
inline constexpr uint8_t kWriteRegister = 103;

// A status bar along the bottom edge with one panel; every text is painted
// at once, since the sequences keep the window busy.
class StatusPanel {
public:
    StatusPanel(QWidget *window, int panelWidth);
    void setText(const QString &text);
    QString text() const;

private:
    QStatusBar *bar_;
    QLabel *panel_;
};

// A dialog that runs module sequences: while one runs, its buttons are
// disabled and closing it (close box, Esc) does nothing, so that no second
// sequence starts on the same connection from a message handled meanwhile.
class GuardedDialog : public QDialog {
public:
    explicit GuardedDialog(QWidget *parent);
    void done(int result) override;
    bool isBusy() const { return busy_; }

protected:
    class Sequence {
    public:
        explicit Sequence(GuardedDialog &dialog);
        ~Sequence();
        Sequence(const Sequence &) = delete;
        Sequence &operator=(const Sequence &) = delete;

    private:
        GuardedDialog &dialog_;
        std::vector<QPushButton *> disabled_;
    };

    // A button with no default role, as the dialogs have them.
    QPushButton *addButton(const char *name, const QString &text, const QRect &geometry);

private:
    bool busy_ = false;
};
