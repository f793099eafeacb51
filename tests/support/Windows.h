// Helpers for driving real windows on the offscreen platform.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

// Runs `action` on the next modal window to come up, from the event loop of
// whatever is showing it.
inline void whenModal(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    QElapsedTimer *age = new QElapsedTimer;
    age->start();
    QObject::connect(timer, &QTimer::timeout, [timer, age, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal && age->elapsed() < 5000)
            return;
        timer->stop();
        timer->deleteLater();
        delete age;
        if (modal)
            action(modal);
    });
    timer->start(5);
}

// A wait for eventually() (Eventually.h) that keeps the event loop going
// while it waits: the pending events, then a millisecond's sleep.
inline void processEventsAwhile()
{
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

template <typename T = QWidget> T *child(const QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

inline void setText(const QWidget *window, const char *edit, const QString &text)
{
    child<QLineEdit>(window, edit)->setText(text);
}

inline QString textOf(const QWidget *window, const char *name)
{
    if (auto *edit = child<QLineEdit>(window, name))
        return edit->text();
    if (auto *label = child<QLabel>(window, name))
        return label->text();
    return QStringLiteral("(no %1)").arg(QLatin1String(name));
}

inline void click(const QWidget *window, const char *button)
{
    child<QPushButton>(window, button)->click();
}

// Every text a label showed when it was painted, in order.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QLabel *label)
        : label_(label)
    {
        label->installEventFilter(this);
    }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == label_ && event->type() == QEvent::Paint && (texts.isEmpty() || texts.back() != label_->text()))
            texts << label_->text();
        return false;
    }

private:
    QLabel *label_;
};
