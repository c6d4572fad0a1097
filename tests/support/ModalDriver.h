#pragma once
// Drives a modal window from a test without ever waiting for CTest's timeout.
//
//     QVERIFY(modal::drive([&] { command(w, "Akce_Hledat")->trigger(); },
//                          [&](QWidget* window) { ... close it ... }));
//
// `opens` brings the window up, at once (its exec() runs inside `opens`) or
// from an event it queues. `body` runs on that window once it is up: the first
// modal window shown after drive() was called, above whatever modal window was
// active then. drive() fails, says why, and closes what is still open when
//  - no window came within the bound,
//  - body has not returned within the bound (a window it opened waits unanswered),
//  - a window is still open when body returned with a failed check, or the
//    bound after body returned (the code under test opened another one),
// so a fault costs the bound, not the whole suite. Two timers keep watch: one
// finds the window and runs body, the other (which also fires inside any nested
// event loop body starts) enforces the bound.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <memory>
#include <type_traits>

namespace modal {

// A few seconds: a window comes in milliseconds even on a busy machine.
constexpr int kBoundMs = 5000;

namespace detail {

inline void closeWindow(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->done(QDialog::Rejected);
    else
        window->close();
    if (window->isVisible())
        window->hide();
}

// Closes every modal window above `below`, the topmost first.
inline void closeAbove(QWidget* below) {
    for (int guard = 0; guard < 20; ++guard) {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || top == below)
            return;
        closeWindow(top);
    }
}

inline bool driveWindow(const std::function<void()>& opens, const std::function<void(QWidget*)>& body,
                        int boundMs) {
    struct State {
        QPointer<QWidget> before;
        QPointer<QWidget> window;
        QElapsedTimer clock;
        qint64 shownVisibleSince = -1;
        qint64 bodyStarted = -1;
        qint64 bodyReturned = -1;
        bool opensReturned = false;
        bool finished = false;
        QString failure;
    };
    auto s = std::make_shared<State>();
    s->before = QApplication::activeModalWidget();
    s->clock.start();

    auto upAbove = [s] {
        QWidget* top = QApplication::activeModalWidget();
        return top && top != s->before && top->isVisible() ? top : nullptr;
    };
    auto fail = [s](const QString& why) {
        if (s->failure.isEmpty())
            s->failure = why;
        detail::closeAbove(s->before);
    };

    QTimer finder;
    finder.setInterval(10);
    QObject::connect(&finder, &QTimer::timeout, [s, upAbove, &body, &finder] {
        if (s->bodyStarted >= 0 || !s->failure.isEmpty())
            return;
        QWidget* top = upAbove();
        if (!top) {
            s->shownVisibleSince = -1;
            return;
        }
        if (s->shownVisibleSince < 0)
            s->shownVisibleSince = s->clock.elapsed();
        // Once it is active (focus checks need that), or when it never becomes so.
        if (!top->isActiveWindow() && s->clock.elapsed() - s->shownVisibleSince < 200)
            return;
        finder.stop();
        s->window = top;
        s->bodyStarted = s->clock.elapsed();
        body(top);
        s->bodyReturned = s->clock.elapsed();
    });

    QTimer watchdog;
    watchdog.setInterval(50);
    QObject::connect(&watchdog, &QTimer::timeout, [s, upAbove, fail, boundMs, &watchdog] {
        const qint64 now = s->clock.elapsed();
        const QString bound = QString::number(boundMs / 1000.0);
        if (s->bodyStarted < 0) {
            if (now > boundMs)
                fail(QStringLiteral("no modal window came within %1 s").arg(bound));
        } else if (s->bodyReturned < 0) {
            if (now - s->bodyStarted > boundMs)
                fail(QStringLiteral("the test's handling of \"%1\" did not end within %2 s")
                         .arg(s->window ? s->window->windowTitle() : QString(), bound));
        } else if (upAbove()) {
            // A failed check in body leaves its window up: close it at once.
            if (QTest::currentTestFailed() || now - s->bodyReturned > boundMs)
                fail(QStringLiteral("\"%1\" was still open after the test's handling of it")
                         .arg(upAbove()->windowTitle()));
        } else if (s->opensReturned) {
            s->finished = true;
        }
        if (!s->failure.isEmpty() && !upAbove())
            s->finished = true;
        if (s->finished)
            watchdog.stop();
    });

    finder.start();
    watchdog.start();
    opens();
    s->opensReturned = true;
    // The window may come from an event queued by `opens`; the watchdog ends this wait.
    while (!s->finished && !(s->bodyReturned >= 0 && s->failure.isEmpty() && !upAbove()))
        QTest::qWait(10);
    finder.stop();
    watchdog.stop();
    if (!s->failure.isEmpty()) {
        qWarning("modal::drive: %s", qPrintable(s->failure));
        return false;
    }
    return true;
}

} // namespace detail

// body takes the window as a QWidget* or, for a dialog, as a QDialog*.
template <typename Body> bool drive(const std::function<void()>& opens, Body&& body, int boundMs = kBoundMs) {
    if constexpr (std::is_invocable_v<Body&, QWidget*>) {
        return detail::driveWindow(opens, body, boundMs);
    } else {
        return detail::driveWindow(
            opens,
            [&body](QWidget* window) {
                if (auto* dialog = qobject_cast<QDialog*>(window))
                    body(dialog);
                else
                    QTest::qFail("the modal window is no dialog", __FILE__, __LINE__);
            },
            boundMs);
    }
}

} // namespace modal
