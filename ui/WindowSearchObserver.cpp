/*
 * Passes a running search's reports to the main window: figures and progress are kept and written
 * by Flush, which Yield runs at most once per interval before processing events, and which also
 * runs before results, a stop or a message box. Controls, the status timer and the close check go
 * to SearchWindow, result rows to ResultsList. PrepareToStart clears the kept figures and the
 * timer.
 */
#include "ui/WindowSearchObserver.h"

#include "common/MessageBoxes.h"
#include "results/ResultsList.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace quorvel {

void WindowSearchObserver::Yield() {
    // An invalidated timer never skips, so a search's first yield processes events; at 20 ms, a
    // yield 12 ms after the last returns at once, one 25 ms after goes on.
    if (sinceYield_.isValid() && sinceYield_.elapsed() < yieldIntervalMs_) return;
    Flush();
    QCoreApplication::processEvents();
    sinceYield_.start();
}

void WindowSearchObserver::Flush() {
    if (statisticsPending_) {
        statisticsPending_ = false;
        displays_.TotalFiles->setText(QString::fromStdString(totalFiles_));
        displays_.Duplicates->setText(QString::fromStdString(duplicates_));
        displays_.DiskUsing->setText(QString::fromStdString(diskUsing_));
    }
    if (progress_ >= 0) {
        displays_.Progress->setValue(progress_);
        // -1 marks nothing pending, so the bar changes only after a new SetProgress.
        progress_ = -1;
    }
}

void WindowSearchObserver::PrepareToStart() {
    statisticsPending_ = false;
    progress_ = -1;
    window_.PrepareToStart();
    sinceYield_.invalidate();
}

void WindowSearchObserver::PrepareToStop() {
    Flush();
    window_.PrepareToStop();
}

void WindowSearchObserver::SetTimerEnabled(bool enabled) {
    window_.SetStatusTimerEnabled(enabled);
}

void WindowSearchObserver::SetStatistics(const std::string& totalFiles, const std::string& duplicates,
                                         const std::string& diskUsing) {
    totalFiles_ = totalFiles;
    duplicates_ = duplicates;
    diskUsing_ = diskUsing;
    statisticsPending_ = true;
}

void WindowSearchObserver::SetProgress(int percent) {
    progress_ = percent;
}

void WindowSearchObserver::SetStatus(const std::string& text) {
    displays_.Status->setText(QString::fromStdString(text));
}

void WindowSearchObserver::ClearResults() {
    // The rows must be gone before the engine empties the lists they read.
    // With no rows there is nothing to redraw until ShowResults gives them back.
    list_.Clear();
}

void WindowSearchObserver::ShowResults(int rowCount) {
    Flush();
    list_.ShowRows(rowCount);
}

void WindowSearchObserver::ShowRefusal(const std::string& message) {
    // Flushed first so the figures are current behind the modal box.
    Flush();
    ShowErrorBox(displays_.Window, QString::fromStdString(message));
}

void WindowSearchObserver::ShowOutcome(const std::string& message) {
    Flush();
    // The user has asked to close: the outcome would only hold the close up.
    if (window_.ClosePending()) return;
    ShowInformationBox(displays_.Window, QString::fromStdString(message));
}

} // namespace quorvel
