#include "ui/WindowSearchObserver.h"

#include "common/MessageBoxes.h"
#include "results/DupListModel.h"
#include "ui/BrennaMain.h"
#include "ui_BrennaMain.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

namespace quorvel {

void WindowSearchObserver::Yield() {
    if (sinceYield_.isValid() && sinceYield_.elapsed() < yieldIntervalMs_) return;
    Flush();
    QCoreApplication::processEvents();
    sinceYield_.start();
}

void WindowSearchObserver::Flush() {
    Ui::TMainForm* ui = form_.Form();
    if (statisticsPending_) {
        statisticsPending_ = false;
        ui->TotalFilesTextout->setText(QString::fromStdString(totalFiles_));
        ui->DuplicateTextout->setText(QString::fromStdString(duplicates_));
        ui->DiskUsingTextout->setText(QString::fromStdString(diskUsing_));
    }
    if (progress_ >= 0) {
        ui->ProgressBar->setValue(progress_);
        progress_ = -1;
    }
}

void WindowSearchObserver::PrepareToStart() {
    statisticsPending_ = false;
    progress_ = -1;
    form_.PrepareToStart();
    sinceYield_.invalidate();
}

void WindowSearchObserver::PrepareToStop() {
    Flush();
    form_.PrepareToStop();
}

void WindowSearchObserver::SetTimerEnabled(bool enabled) {
    if (enabled)
        form_.AsyncTimer->start();
    else
        form_.AsyncTimer->stop();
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
    form_.StatusPanel(2)->setText(QString::fromStdString(text));
}

void WindowSearchObserver::ClearResults() {
    // The rows must be gone before the engine empties the lists they read.
    // With no rows there is nothing to redraw until ShowResults gives them back.
    form_.model_->SetRowCount(0);
    form_.filter_.Forget();
}

void WindowSearchObserver::ShowResults(int rowCount) {
    Flush();
    // The filter typed before the search narrows the new rows too.
    form_.filter_.Apply(form_.State);
    form_.model_->SetRowCount(form_.filter_.Active() ? static_cast<int>(form_.State.ViewList.size())
                                                     : rowCount);
    form_.PrepareListOrders();
}

void WindowSearchObserver::ShowRefusal(const std::string& message) {
    Flush();
    ShowErrorBox(&form_, QString::fromStdString(message));
}

void WindowSearchObserver::ShowOutcome(const std::string& message) {
    Flush();
    // The user has asked to close: the outcome would only hold the close up.
    if (form_.closePending_) return;
    ShowInformationBox(&form_, QString::fromStdString(message));
}

} // namespace quorvel
