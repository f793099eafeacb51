/*
 * Shows an instance record in a fixed-size Qt form made of caption and value labels. The
 * constructor builds the labels through addPair and keeps pointers to those that change;
 * RefreshWindow copies the record into them, at each show event and on request. The form holds the
 * record by reference and only reads it, so the record must outlive the form. ShowSettings can put
 * settings on view before the record holds them; the next refresh shows the stored ones.
 */
#include "OknoDLL.h"

#include "Instance.h"

#include <QLabel>
#include <QScreen>
#include "kx4860/Cp1250.h"

namespace qlan {

namespace {

// Upper case, at least two digits; a negative entry as its 32-bit pattern.
QString hex(int64_t value)
{
    // rightJustified pads but does not cut: 10 becomes "0A", while -1 keeps all of "FFFFFFFF".
    return QString::number(uint32_t(value), 16).toUpper().rightJustified(2, u'0');
}

// Values are widened to int64_t so that one plain function pointer type serves both the 32-bit
// codes and the pointer-sized init elements. A lambda passed as the format must therefore capture
// nothing.
template <typename Values>
QString joined(const Values &values, size_t count, QString (*format)(int64_t))
{
    QStringList parts;
    for (size_t i = 0; i < count; ++i)
        parts << format(int64_t(values[i]));
    return parts.join(QStringLiteral(" - "));
}

QString decimal(int64_t value)
{
    return QString::number(value);
}

QString characters(const std::array<int32_t, 16> &codes, size_t count)
{
    QString text;
    for (size_t i = 0; i < count; ++i)
        text += QChar(char16_t(uint8_t(codes[i])));
    return text;
}

} // namespace

// The host text is converted once, here, so data.host must be set before the form is built.
TForm1::TForm1(const TData &data)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , data_(data)
    , host_(QString::fromStdString(kx4860::cp1250::toUtf8(data.host)))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral(" QLAN"));
    setFixedSize(490, 249);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    // Only the host's windows decide when the host ends.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The size is fixed above, so rect() is final. With an available area of 1920 by 1040 at the
    // origin, (959, 519) less (244, 124) puts the form at (715, 395).
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    // A local is enough: the version text is set once and RefreshWindow leaves it alone.
    QLabel *version = addPair("Label1", QStringLiteral("Verze DLL"), 16, 16, "Label2", 80);
    version->setText(QStringLiteral("2.00"));
    Label4 = addPair("Label3", QStringLiteral("Parametry"), 16, 48, "Label4", 80);
    Label34 = addPair("Label33", QStringLiteral("IP adresa"), 16, 64, "Label34", 80);

    Label16 = addPair("Label15", QStringLiteral("Čas UDP"), 16, 112, "Label16", 80);
    Label18 = addPair("Label17", QStringLiteral("Vyslaná zpráva (hex)"), 16, 144, "Label18", 128);
    Label20 = addPair("Label19", QStringLiteral("Přijatá zpráva (hex)"), 16, 160, "Label20", 128);
    Label22 = addPair("Label21", QStringLiteral("Status přijmu (hex)"), 16, 184, "Label22", 128);
    Label26 = addPair("Label25", QStringLiteral("ID zprávy (hex)"), 16, 200, "Label26", 128);
    Label28 = addPair("Label27", QStringLiteral("Doba komunikace"), 16, 216, "Label28", 128);
    Label6 = addPair("Label5", QStringLiteral("Typ KX"), 264, 16, "Label6", 368);
    Label8 = addPair("Label7", QStringLiteral("Verze KX"), 264, 32, "Label8", 368);
    Label10 = addPair("Label9", QStringLiteral("Baud"), 264, 80, "Label10", 368);
    Label12 = addPair("Label11", QStringLiteral("Timeout"), 264, 96, "Label12", 368);
    Label14 = addPair("Label13", QStringLiteral("Opakování"), 264, 112, "Label14", 368);
    Label24 = addPair("Label23", QStringLiteral("Status registr (hex)"), 264, 184, "Label24", 368);
    Label32 = addPair("Label31", QStringLiteral("Počet opakování"), 264, 200, "Label32", 368);
    Label30 = addPair("Label29", QStringLiteral("Časová značka"), 264, 216, "Label30", 368);
}

QLabel *TForm1::addPair(const char *captionName, const QString &caption, int x, int y, const char *valueName,
                        int valueX)
{
    // Both labels have the form as parent, which deletes them with itself.
    auto *label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(captionName));
    label->move(x, y);
    // Until the first refresh a value label shows its own name.
    auto *value = new QLabel(QLatin1String(valueName), this);
    value->setObjectName(QLatin1String(valueName));
    value->setStyleSheet(QStringLiteral("color: blue"));
    value->move(valueX, y);
    // No layout manages the form, so the value's room is set by hand, up to 8 pixels from the
    // right edge: 402 wide at x 80, 354 at 128, 114 at 368.
    value->setMinimumWidth(490 - valueX - 8);
    return value;
}

void TForm1::RefreshWindow()
{
    // Going back through uintptr_t undoes the signed widening in joined: an element with all bits
    // set shows as the largest unsigned value, not as -1.
    Label4->setText(joined(data_.init, data_.init.size(), [](int64_t v) {
        return QString::number(uint64_t(uintptr_t(v)));
    }));
    Label34->setText(host_);
    Label16->setText(decimal(data_.udpWait));
    Label18->setText(joined(data_.lastRequest, 8, hex));
    Label20->setText(joined(data_.lastResponse, 16, hex));
    Label22->setText(hex(data_.lastResult));
    // Always eight digits: a counter of 26 shows as "0000001A".
    Label26->setText(QString::number(data_.counter, 16).toUpper().rightJustified(8, u'0'));
    Label28->setText(decimal(data_.duration));
    Label6->setText(characters(data_.moduleType, 8));
    Label8->setText(characters(data_.moduleVersion, 4));
    ShowSettings(data_.baud, data_.timeoutSetting, data_.repetitions);
    Label24->setText(hex(data_.lastStatus));
    Label32->setText(decimal(data_.repetitionCount));
    Label30->setText(decimal(data_.timeStamp));
}

void TForm1::ShowSettings(uint32_t baud, uint32_t timeout, uint32_t repetitions)
{
    Label10->setText(QString::number(baud));
    Label12->setText(QString::number(timeout));
    Label14->setText(QString::number(repetitions));
}

// Refreshes before the base class handles the event, so a form shown for the first time has values
// in place of the label names, and one shown again is up to date.
void TForm1::showEvent(QShowEvent *event)
{
    RefreshWindow();
    QWidget::showEvent(event);
}

} // namespace qlan
