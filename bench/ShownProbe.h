#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <ctime>

// Ends a start-up measurement: when a top-level window is first exposed, lets that expose paint,
// then prints "shown <CLOCK_MONOTONIC ns>" and leaves the event loop. Both start-up programs use it,
// so they are timed to the same point. Gives up after 60 s so a run can't hang.
class TShownProbe : public QObject
{
public:
    explicit TShownProbe(QObject *parent) : QObject(parent)
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(60000, this, [] { QCoreApplication::exit(2); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!FSeen && event->type() == QEvent::Expose) {
            const auto *const window = qobject_cast<QWindow *>(watched);
            if (window && window->isExposed()) {
                FSeen = true;
                QTimer::singleShot(0, this, [] {
                    timespec now{};
                    clock_gettime(CLOCK_MONOTONIC, &now);
                    std::printf("shown %lld\n",
                                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool FSeen = false;
};
