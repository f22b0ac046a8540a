// The results list as the window wires it: the list (results/ResultsList)
// owns its model, menu, keys and marks; the window gives it the buttons of
// step 3, and hears from it when the panels change, a file is to be deleted
// or the last command undone. The handlers keep their names here, each
// handed on to the list.
#include "actions/loops/UndoCommands.h"
#include "engine/SearchDriver.h"
#include "results/ResultsList.h"
#include "results/rules/ListMarks.h"
#include "ui/BrennaMain.h"
#include "ui_BrennaMain.h"

namespace quorvel {

void TMainForm::ConnectResultsList() {
    ResultsList* list = results_.get();
    connect(list, &ResultsList::MarksChanged, this, &TMainForm::RefreshSelectedStats);
    connect(list, &ResultsList::TotalsChanged, this, [this] {
        ui->DuplicateTextout->setText(QString::fromStdString(DuplicateTotalsText(State)));
        ui->DiskUsingTextout->setText(QString::fromStdString(DiskUsingText(State)));
        RefreshSelectedStats();
    });
    connect(list, &ResultsList::DeleteFileRequested, this, &TMainForm::Deletethisfile1Click);
    connect(list, &ResultsList::UndoRequested, this, &TMainForm::Undolastaction1Click);
    connect(list, &ResultsList::MenuOpening, this, &TMainForm::UpdateUndoAction);
    connect(ui->SelectDuplicatesButton, &QPushButton::clicked, list,
            &ResultsList::SelectDuplicatesButtonClick);
    connect(ui->DeselectAllButton, &QPushButton::clicked, list, &ResultsList::DeselectAllButtonClick);
    UpdateUndoAction();
}

void TMainForm::UpdateUndoAction() {
    results_->SetUndoEnabled(UndoableCommand(*journals_) >= 0);
}

void TMainForm::RefreshSelectedStats() {
    ui->SelectedTextout->setText(QString::fromStdString(SelectedStatsText(State)));
}

void TMainForm::AdvListView1LeftClickCell(int row, int column, bool shift) {
    results_->AdvListView1LeftClickCell(row, column, shift);
}

bool TMainForm::AdvListView1KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    return results_->AdvListView1KeyDown(key, modifiers);
}

void TMainForm::AdvListView1ColumnClick(int column) {
    results_->AdvListView1ColumnClick(column);
}

void TMainForm::SortView(int column, bool ascending) {
    results_->SortView(column, ascending);
}

void TMainForm::SelectDuplicatesButtonClick() {
    results_->SelectDuplicatesButtonClick();
}

void TMainForm::DeselectAllButtonClick() {
    results_->DeselectAllButtonClick();
}

void TMainForm::SelectAllinFolder1Click() {
    results_->SelectAllinFolder1Click();
}

void TMainForm::SelectAllinSubdirectoriesClick() {
    results_->SelectAllinSubdirectoriesClick();
}

void TMainForm::LeaveonlyoldestversionineachDupGroup1Click() {
    results_->LeaveonlyoldestversionineachDupGroup1Click();
}

void TMainForm::LeaveonlynewestversionineachDupGroup1Click() {
    results_->LeaveonlynewestversionineachDupGroup1Click();
}

void TMainForm::Removedeletedfiles1Click() {
    results_->Removedeletedfiles1Click();
}

void TMainForm::Opencontainedfolder1Click() {
    results_->Opencontainedfolder1Click();
}

void TMainForm::FileProperties1Click() {
    results_->FileProperties1Click();
}

void TMainForm::Openfilewithassociatedprogram1Click() {
    results_->Openfilewithassociatedprogram1Click();
}

void TMainForm::PopupMenu1Popup() {
    results_->PopupMenu1Popup();
}

} // namespace quorvel
