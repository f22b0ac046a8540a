// Every window of the program, created once at start in a fixed order and
// alive until the end, so that a dialog keeps its last choices for the rest
// of the run. The main window reaches the dialogs through AppForms().
#pragma once

#include "engine/DuplicateTypes.h"

class QDialog;

namespace quorvel {

class TMainForm;
class TDeleteForm;
class TMoveForm;
class TRenameForm;
class TExportForm;
class TMaskForm;
class TEditMaskForm;

struct TAppForms {
    // The state the windows hand to each other (Stopped, CompareMode, ...).
    TGlobalState Globals;

    // Null until CreateAppForms has made them; a window test may make only
    // the main window. CreateAppForms owns them until ReleaseAppForms.
    TMainForm* MainForm = nullptr;
    TDeleteForm* DeleteForm = nullptr;
    TMoveForm* MoveForm = nullptr;
    TRenameForm* RenameForm = nullptr;
    TExportForm* ExportForm = nullptr;
    QDialog* AboutForm = nullptr;
    TMaskForm* MaskForm = nullptr;
    TEditMaskForm* EditMaskForm = nullptr;
    QDialog* SettingsForm = nullptr;
};

TAppForms& AppForms();

// Creates the windows in their order: TMainForm, TDeleteForm, TMoveForm,
// TRenameForm, TExportForm, TAboutForm, TMaskForm, TEditMaskForm,
// TSettingsForm. Call once, after the application object exists.
void CreateAppForms();
// Releases them, the dialogs first and the main window last.
void ReleaseAppForms();

} // namespace quorvel
