// What the window tests share to stay clear of modal loops: a poll that
// answers the next message box and records what it showed, and a hook that
// acts at the first yield of the window's next search.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

namespace quorvel::test {

// What a modal box showed before the test closed it.
struct BoxSeen {
    bool shown = false;
    int count = 0; // boxes answered (more than one with keepAnswering)
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextInteractionFlags interaction;
};

// Arms a poll that answers the next modal message box with OK and records it.
// Arm before the call that opens the box.
inline std::shared_ptr<BoxSeen> AnswerNextBox(int timeoutMs = 20000, bool keepAnswering = false) {
    auto seen = std::make_shared<BoxSeen>();
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        // Given up, or the test that armed it is over.
        if (clock->elapsed() > timeoutMs || seen.use_count() == 1) {
            timer->stop();
            timer->deleteLater();
        } else if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (!keepAnswering) {
                timer->stop();
                timer->deleteLater();
            }
            ++seen->count;
            seen->shown = true;
            seen->icon = box->icon();
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->format = box->textFormat();
            seen->interaction = box->textInteractionFlags();
            box->button(QMessageBox::Ok)->click();
        }
    });
    timer->start(5);
    return seen;
}

// Runs `action` the first time the window yields during a search (the poll
// only fires inside the search's yields once Start was pressed).
template <class Window> void DuringSearch(Window& w, std::function<void()> action) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [=, &w] {
        if (w.SearchRunning()) {
            timer->stop();
            timer->deleteLater();
            action();
        }
    });
    timer->start(1);
}

} // namespace quorvel::test
