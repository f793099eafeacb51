// What the windows share: their font and place, the text of a result code,
// the pause and progress they give the module sequences, the one-panel
// status bar, and the guard against overlapping sequences.
#pragma once

#include "Dekl.h"
#include "Sequences.h"
#include "StrToInt.h"

#include <QDialog>
#include <QFont>
#include <QPushButton>
#include <QString>
#include <memory>
#include <vector>

class QLabel;
class QKeyEvent;
class QShowEvent;
class QStatusBar;

namespace app {

// Texts of the record are UTF-8; the windows show QString.
inline QString toQt(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
inline std::string fromQt(const QString &text)
{
    return text.toStdString();
}

// "MS Sans Serif" of height -11, else a face of the same metrics
// (Liberation Sans, Arial), else the system's sans serif.
QFont formFont();
void centerOnScreen(QWidget *window);

// A caption at its place, as wide as the room up to the next control.
QLabel *addLabel(QWidget *parent, const char *name, const QString &text, QPoint at, int width);

// The text as a whole number within [low, high] into `value`; false, and
// `value` untouched, for anything else.
template <typename T> bool textInRange(const QString &text, T low, T high, T &value)
{
    const auto number = kx::strToInt(fromQt(text));
    if (!number || *number < low || *number > high)
        return false;
    value = T(*number);
    return true;
}

// Status texts of the module sequences.
QString readingProgress(int percent);
QString writingProgress(int percent);
QString notConnectedText();

// Lets the pending window messages be processed, then waits 1 ms: the pause
// the windows make between two module transactions.
void processMessagesAndSleep();

// A status bar along the bottom edge with one panel; every text is painted
// at once, since the sequences keep the window busy. The panel is at least
// panelWidth wide and takes the whole bar, so that long messages fit.
class StatusPanel {
public:
    StatusPanel(QWidget *window, int panelWidth);
    void setText(const QString &text);
    QString text() const;

private:
    QStatusBar *bar_;
    QLabel *panel_;
};

// A dialog button: Enter presses it when it has the focus, as Space does.
// It never becomes a default button, so Enter in an edit box presses nothing.
class DialogButton : public QPushButton {
public:
    DialogButton(const QString &text, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// A dialog that runs module sequences: while one runs, every input of it is
// disabled and closing it (close box, Esc) does nothing, so that no second
// sequence starts on the same connection, and no field changes under it,
// from a message handled meanwhile.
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
        std::vector<QWidget *> disabled_;
    };

    // A button with no default role, as the dialogs have them.
    QPushButton *addButton(const char *name, const QString &text, const QRect &geometry);
    // What the window manager shows again (a restore from minimised) keeps
    // what the user typed or read: FormShow runs once per opening.
    static bool isOpening(const QShowEvent *event);

private:
    bool busy_ = false;
};

// The two dialogs that edit the module's configuration: a working copy taken
// from the record at every opening, a status bar with one panel, and module
// sequences on the record's connection.
class ConfigDialog : public GuardedDialog {
public:
    // The main window's record; the dialog does not own it.
    void setData(kx::TData *data) { data_ = data; }

protected:
    explicit ConfigDialog(QWidget *parent);
    ~ConfigDialog() override;

    // Call once the dialog has its size.
    void addStatusPanel(int width);
    // Connected flag set and a driver handle.
    bool connectionOpen() const;
    // The record's connection, for a sequence.
    kx::Connection connection() const;
    // The pause between transactions, and progress shown as `progress` gives it.
    kx::Hooks hooks(QString (*progress)(int percent));
    // A failed sequence's text in the status panel.
    void showFailure(const kx::SequenceResult &result);
    // The working copy from the record, shown by `show(working_)`.
    template <typename Show> void showConfiguration(Show show)
    {
        if (!data_)
            return;
        working_ = data_->module;
        show(working_);
        status_->setText(QStringLiteral(" "));
    }
    // A button's module sequence: nothing without a record or while one runs,
    // the not-connected message without a connection.
    template <typename Body> void runSequence(Body body)
    {
        if (!data_ || isBusy())
            return;
        if (!connectionOpen()) {
            status_->setText(notConnectedText());
            return;
        }
        const Sequence sequence(*this);
        body();
    }
    // "Ok": the window's values, checked by `check`, go to the record only
    // when the check passed; the dialog closes in either case.
    template <typename Check> void keepAndClose(Check check)
    {
        if (!data_)
            return;
        check(working_);
        if (status_->text().size() == 1)
            data_->module = working_;
        close();
    }
    // The window's check passed: the panel holds at most the one blank.
    bool checkPassed() const { return status_->text().size() <= 1; }

    kx::TData *data_ = nullptr;
    kx::TKonfigurace working_;
    std::unique_ptr<StatusPanel> status_;
};

} // namespace app
