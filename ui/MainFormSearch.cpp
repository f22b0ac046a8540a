// The search as the main window runs it: the Start/Stop button, the controls
// read into the engine's request, the searching state of the controls and
// the status timer. The search itself is the engine's SearchStart.
#include "cache/ChecksumCache.h"
#include "platform/FileSystem.h"
#include "results/ResultsList.h"
#include "ui/BrennaMain.h"
#include "ui/WindowSearchObserver.h"
#include "ui_BrennaMain.h"

#include <QLabel>
#include <QTimer>
#include <memory>

namespace quorvel {

void TMainForm::StartButtonClick() {
    // A click that arrives while a stopped search is still winding down must
    // not start a second search inside the first one.
    if (globals_.Stopped.load() && !searching_) {
        globals_.Stopped = false;
        SearchStart();
    } else {
        // We are inside a yield of the running search: it winds down at its
        // next check.
        globals_.Stopped = true;
    }
    results_->SearchEnded();
    CloseAfterSearch();
}

void TMainForm::SetYieldInterval(int milliseconds) {
    observer_->SetYieldInterval(milliseconds);
}

TSearchRequest TMainForm::ReadSearchRequest() const {
    TSearchRequest request;
    request.Min = {ui->MinSizeCheck->isChecked(), ui->MinSizeEdit->text().toStdString(),
                   ui->MinSizeBox->currentIndex()};
    request.Max = {ui->MaxSizeCheck->isChecked(), ui->MaxSizeEdit->text().toStdString(),
                   ui->MaxSizeBox->currentIndex()};
    request.MaskText = ui->FileTypesEdit->text().toStdString();
    request.Folders = Folders();
    request.Walk.ReferenceFolders = ReferenceFolders();
    request.Walk.ExcludeZero = ui->ExcludeZeroCheck->isChecked();
    request.Walk.ProtectSysFiles = ui->ProtectSysFilesCheck->isChecked();
    request.Walk.ProtectSysFolders = ui->ProtectSysFoldersCheck->isChecked();
    request.Walk.ExcludedFolders = globals_.ExcludedFolders;
    request.Walk.ExcludedNames = globals_.ExcludedNames;
    request.CompareMode = globals_.CompareMode;
    return request;
}

void TMainForm::SearchStart() {
    searching_ = true;
    results_->SetSearchRunning(true);
    searched_ = true;
    TSearchRequest request = ReadSearchRequest();
    // Opened for this search only: the file is not held while the window idles.
    std::unique_ptr<ChecksumCache> cache;
    if (globals_.RememberChecksums && !request.CompareMode) {
        cache = std::make_unique<ChecksumCache>(ChecksumCachePath(true),
                                                int64_t{globals_.ChecksumCacheMiB} << 20);
        if (cache->Usable()) request.Memory = cache.get();
    }
    quorvel::SearchStart(State, globals_.Stopped, request, *observer_);
    cache.reset();
    AsyncTimer->stop();
    searching_ = false;
    results_->SetSearchRunning(false);
}

void TMainForm::SetSearchControlsEnabled(bool enabled) {
    QWidget* const controls[] = {
        ui->IncludeTypeLabel,     ui->DirectoriesListBox,     ui->AddDirButton,      ui->RemoveDirButton,
        ui->RemoveAllButton,      ui->SelectDuplicatesButton, ui->DeselectAllButton, ui->DeleteSelectedButton,
        ui->MoveSelectedButton,   ui->RenameSelectedButton,   ui->ExportListButton,  ui->DefineMasksButton,
        ui->AboutButton,          ui->SettingsButton,         ui->FileTypesEdit,     ui->ExcludeZeroCheck,
        ui->ProtectSysFilesCheck, ui->ProtectSysFoldersCheck, ui->MinSizeCheck,      ui->MinSizeEdit,
        ui->MinSizeBox,           ui->MaxSizeCheck,           ui->MaxSizeEdit,       ui->MaxSizeBox,
        ui->ListFilterEdit,
    };
    for (QWidget* control : controls) {
        if (enabled && (control == ui->MinSizeEdit || control == ui->MinSizeBox))
            MinSizeCheckClick();
        else if (enabled && (control == ui->MaxSizeEdit || control == ui->MaxSizeBox))
            MaxSizeCheckClick();
        else
            control->setEnabled(enabled);
    }
}

void TMainForm::PrepareToStart() {
    ui->ProgressBar->setValue(0);
    ui->TotalFilesTextout->setText(QStringLiteral("0"));
    ui->DuplicateTextout->setText(QStringLiteral("0 + 0"));
    ui->DiskUsingTextout->setText(QStringLiteral("0 MB + 0 MB"));
    ui->SelectedTextout->setText(QStringLiteral("0 / 0 MB"));
    SetSearchControlsEnabled(false);
    ui->StartButton->setText(QStringLiteral("Stop"));
    platform::Delay(100);
}

void TMainForm::PrepareToStop() {
    platform::Delay(100);
    SetSearchControlsEnabled(true);
    globals_.Stopped = true;
    // The form's own caption, in the face shown, rather than an English
    // "Start" that would stand alone among the designed captions.
    ui->StartButton->setText(Caption(QT_TRANSLATE_NOOP("TMainForm", "开始")));
}

void TMainForm::SetStatusTimerEnabled(bool enabled) {
    if (enabled)
        AsyncTimer->start();
    else
        AsyncTimer->stop();
}

void TMainForm::AsyncTimerTimer() {
    panels_[1]->setText(QString::fromStdString(FormatElapsed(platform::TickCount() - State.StartTick)));
    panels_[2]->setText(QString::fromStdString(StatusTimerText(State)));
}

} // namespace quorvel
