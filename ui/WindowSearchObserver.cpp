#include "ui/WindowSearchObserver.h"

#include "results/DupListModel.h"
#include "ui/BrennaMain.h"
#include "ui/MessageBoxes.h"
#include "ui_BrennaMain.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

namespace quorvel {

void WindowSearchObserver::Yield()
{
    if (sinceYield_.isValid() && sinceYield_.elapsed() < YieldIntervalMs)
        return;
    QCoreApplication::processEvents();
    sinceYield_.start();
}

void WindowSearchObserver::PrepareToStart()
{
    form_.PrepareToStart();
    sinceYield_.invalidate();
}

void WindowSearchObserver::PrepareToStop()
{
    form_.PrepareToStop();
}

void WindowSearchObserver::SetTimerEnabled(bool enabled)
{
    if (enabled)
        form_.AsyncTimer->start();
    else
        form_.AsyncTimer->stop();
}

void WindowSearchObserver::SetStatistics(const std::string& totalFiles, const std::string& duplicates,
                                         const std::string& diskUsing)
{
    Ui::TMainForm* ui = form_.Form();
    ui->TotalFilesTextout->setText(QString::fromStdString(totalFiles));
    ui->DuplicateTextout->setText(QString::fromStdString(duplicates));
    ui->DiskUsingTextout->setText(QString::fromStdString(diskUsing));
}

void WindowSearchObserver::SetProgress(int percent)
{
    form_.Form()->ProgressBar->setValue(percent);
}

void WindowSearchObserver::SetStatus(const std::string& text)
{
    form_.StatusPanel(2)->setText(QString::fromStdString(text));
}

void WindowSearchObserver::ClearResults()
{
    // The rows must be gone before the engine empties the lists they read.
    form_.model_->SetRowCount(0);
    form_.Form()->AdvListView1->setUpdatesEnabled(false);
}

void WindowSearchObserver::ShowResults(int rowCount)
{
    form_.model_->SetRowCount(rowCount);
    form_.Form()->AdvListView1->setUpdatesEnabled(true);
}

void WindowSearchObserver::ShowRefusal(const std::string& message)
{
    ShowErrorBox(&form_, QString::fromStdString(message));
}

void WindowSearchObserver::ShowOutcome(const std::string& message)
{
    // The user has asked to close: the outcome would only hold the close up.
    if (form_.closePending_)
        return;
    ShowInformationBox(&form_, QString::fromStdString(message));
}

}  // namespace quorvel
