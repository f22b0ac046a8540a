// The settings file as the main window sees it: a mapping between the
// controls and TProgramSettings, which knows the file's keys and rules.
//
//   SaveProgramState, CompareMode        TGlobalState
//   Language                             the language applied (settings/Language.h)
//   FileTypes                            FileTypesEdit text
//   SkipZero, SkipSysFolders, SkipSysFiles   ExcludeZeroCheck, ProtectSysFoldersCheck, ProtectSysFilesCheck
//   MinSizeEnable, MinSize, MinSizeUnit  MinSizeCheck, MinSizeEdit, MinSizeBox (Max... the same)
//   Directories                          DirectoriesListBox entries
//   ReferenceFolders                     the entries marked as reference folders
//   ExcludedFolders, ExcludedNames       TGlobalState (the settings dialog's list)
//   RememberChecksums, ChecksumCacheMiB  TGlobalState
//
// CurrentSettings reads the controls, ShowSettings puts every field back and
// runs the size check boxes' handlers. OpenIniFile reads the file over what
// the controls hold and shows it; SaveIniFile writes what the controls hold.
#include "settings/Language.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsLocation.h"
#include "ui/BrennaMain.h"
#include "ui_BrennaMain.h"

#include <QLineEdit>
#include <algorithm>

namespace quorvel {
namespace {

// A stored size is shown whole: maxLength would cut it, so it makes room for
// it, and the key filter keeps typing at the limit.
void PutSizeText(QLineEdit* edit, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    edit->setMaxLength(std::max(int(TMainForm::SizeTextLimit), int(shown.size())));
    edit->setText(shown);
}

} // namespace

TProgramSettings TMainForm::CurrentSettings() const {
    TProgramSettings s;
    s.SaveProgramState = globals_.SaveProgramState;
    s.Language = AppliedLanguage();
    s.FileTypes = ui->FileTypesEdit->text().toStdString();
    s.CompareMode = globals_.CompareMode;
    s.SkipZero = ui->ExcludeZeroCheck->isChecked();
    s.SkipSysFolders = ui->ProtectSysFoldersCheck->isChecked();
    s.SkipSysFiles = ui->ProtectSysFilesCheck->isChecked();
    s.MinSizeEnable = ui->MinSizeCheck->isChecked();
    s.MinSize = ui->MinSizeEdit->text().toStdString();
    s.MinSizeUnit = ui->MinSizeBox->currentIndex();
    s.MaxSizeEnable = ui->MaxSizeCheck->isChecked();
    s.MaxSize = ui->MaxSizeEdit->text().toStdString();
    s.MaxSizeUnit = ui->MaxSizeBox->currentIndex();
    s.Directories = Folders();
    s.ReferenceFolders = ReferenceFolders();
    s.ExcludedFolders = globals_.ExcludedFolders;
    s.ExcludedNames = globals_.ExcludedNames;
    s.RememberChecksums = globals_.RememberChecksums;
    s.ChecksumCacheMiB = globals_.ChecksumCacheMiB;
    return s;
}

void TMainForm::OpenIniFile() {
    TProgramSettings s = CurrentSettings();
    if (ReadProgramSettings(SettingsFilePath(SettingsFileName), s)) ShowSettings(s);
}

void TMainForm::ShowSettings(const TProgramSettings& s) {
    globals_.SaveProgramState = s.SaveProgramState;
    ApplyLanguage(s.Language);
    ui->FileTypesEdit->setText(QString::fromStdString(s.FileTypes));
    globals_.CompareMode = s.CompareMode;
    globals_.RememberChecksums = s.RememberChecksums;
    globals_.ChecksumCacheMiB = s.ChecksumCacheMiB;
    ui->ExcludeZeroCheck->setChecked(s.SkipZero);
    ui->ProtectSysFoldersCheck->setChecked(s.SkipSysFolders);
    ui->ProtectSysFilesCheck->setChecked(s.SkipSysFiles);
    ui->MinSizeCheck->setChecked(s.MinSizeEnable);
    PutSizeText(ui->MinSizeEdit, s.MinSize);
    ui->MinSizeBox->setCurrentIndex(s.MinSizeUnit);
    MinSizeCheckClick();
    ui->MaxSizeCheck->setChecked(s.MaxSizeEnable);
    PutSizeText(ui->MaxSizeEdit, s.MaxSize);
    ui->MaxSizeBox->setCurrentIndex(s.MaxSizeUnit);
    MaxSizeCheckClick();
    ui->DirectoriesListBox->clear();
    // A reference folder no longer in the list is forgotten with it.
    for (const std::string& folder : s.Directories) {
        AddFolder(folder);
        if (std::find(s.ReferenceFolders.begin(), s.ReferenceFolders.end(), folder) !=
            s.ReferenceFolders.end())
            SetReferenceFolder(ui->DirectoriesListBox->count() - 1, true);
    }
    globals_.ExcludedFolders = s.ExcludedFolders;
    globals_.ExcludedNames = s.ExcludedNames;
}

QString TMainForm::SaveIniFile() {
    const TProgramSettings s = CurrentSettings();
    try {
        WriteProgramSettings(SettingsFilePath(SettingsFileName), s);
    } catch (const EIniFileException& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

} // namespace quorvel
