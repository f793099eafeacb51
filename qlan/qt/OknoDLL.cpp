/*
 * Builds and fills the diagnostics window, a fixed-size Qt widget with a caption and a value label
 * for each entry of kMonitorLayout. The constructor makes the labels once and keeps the value
 * labels in layout order in values_, where the monitor:: indexes and the texts of monitorValues()
 * find them. RefreshWindow() reads the record through data_, a reference, so the record must
 * outlive the window's use. showSettings() shows its arguments instead.
 */
#include "OknoDLL.h"

#include "Instance.h"

#include <QLabel>
#include <QScreen>

namespace qlan {

namespace {

QString qt(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

QFont monitorFont()
{
    QFont font;
    font.setFamilies({qt(kMonitorFont), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    // Pixels, not points: the layout's positions are fixed, while a point size would grow with the
    // screen's DPI.
    font.setPixelSize(11);
    return font;
}

TForm1::TForm1(const TData &data)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , data_(data)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(qt(kMonitorCaption));
    setFixedSize(kMonitorWidth, kMonitorHeight);
    // Set before fontMetrics() is read below, since the label heights come from it.
    setFont(monitorFont());
    // Only the host's windows decide when the host ends.
    setAttribute(Qt::WA_QuitOnClose, false);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    const int lineHeight = fontMetrics().lineSpacing();
    for (size_t i = 0; i < kMonitorLayout.size(); ++i) {
        const MonitorField &field = kMonitorLayout[i];
        // The window is the parent of the labels and deletes them with itself.
        auto *caption = new QLabel(qt(field.caption), this);
        caption->setObjectName(qt(field.captionName));
        caption->setGeometry(field.captionX, field.y, captionWidth(field), lineHeight);
        // Until the first refresh a value label shows its own name.
        auto *value = new QLabel(qt(field.valueName), this);
        value->setObjectName(qt(field.valueName));
        value->setStyleSheet(QStringLiteral("color: blue"));
        // A wrapped value's second line ends where the next row's letters
        // begin, a little below that row's top.
        value->setGeometry(field.valueX, field.y, field.valueWidth,
                           field.lines > 1 ? field.lines * (lineHeight + 1) : lineHeight);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        value->setWordWrap(field.lines > 1);
        values_[i] = value;
    }
    values_[monitor::Version]->setText(QStringLiteral("2.00"));
}

void TForm1::RefreshWindow()
{
    const auto texts = monitorValues(data_);
    for (size_t i = 0; i < texts.size(); ++i) {
        // The version label keeps the text the constructor gave it.
        if (i != monitor::Version)
            values_[i]->setText(qt(texts[i]));
    }
}

void TForm1::showSettings(uint32_t baud, uint32_t timeout, uint32_t repetitions)
{
    // Taken from the arguments, as the record may still hold the old settings at this point.
    values_[monitor::Baud]->setText(qt(decimalText(baud)));
    values_[monitor::Timeout]->setText(qt(decimalText(timeout)));
    values_[monitor::Repetitions]->setText(qt(decimalText(repetitions)));
}

void TForm1::showEvent(QShowEvent *event)
{
    // Brings the labels up to date with whatever changed while the window was hidden.
    RefreshWindow();
    QWidget::showEvent(event);
}

} // namespace qlan
