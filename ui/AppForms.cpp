/*
 * Keeps every program window in one function-local static TAppForms, which CreateAppForms fills
 * and ReleaseAppForms empties. Its Globals lives until exit, outliving every form that holds a
 * reference to it.
 */
#include "ui/AppForms.h"

#include "actions/DeleteUnit.h"
#include "actions/MoveUnit.h"
#include "actions/RenameUnit.h"
#include "export/ExportUnit.h"
#include "settings/EditMaskUnit.h"
#include "settings/MaskUnit.h"
#include "settings/SettingsUnit.h"
#include "ui/AboutUnit.h"
#include "ui/AppIcon.h"
#include "ui/BrennaMain.h"

namespace quorvel {

TAppForms& AppForms() {
    static TAppForms forms;
    return forms;
}

void CreateAppForms() {
    // Runs before any window is built, so each window gets the icon and desktop name.
    SetDesktopIdentity();
    TAppForms& forms = AppForms();
    forms.MainForm = new TMainForm(forms.Globals);
    forms.DeleteForm = new TDeleteForm(forms.Globals);
    forms.MoveForm = new TMoveForm(forms.Globals);
    forms.RenameForm = new TRenameForm(forms.Globals);
    forms.ExportForm = new TExportForm(forms.Globals);
    forms.AboutForm = new TAboutForm();
    forms.MaskForm = new TMaskForm(forms.Globals);
    // This form receives the mask form by reference, so MaskForm must already exist.
    forms.EditMaskForm = new TEditMaskForm(forms.Globals, *forms.MaskForm);
    forms.SettingsForm = new TSettingsForm(forms.Globals);
}

void ReleaseAppForms() {
    TAppForms& forms = AppForms();
    // The lambda takes the pointer by reference so it can null it; deleting null does nothing, so
    // forms that were never created pass through.
    const auto release = [](auto*& form) {
        delete form;
        form = nullptr;
    };
    // The edit dialog works on the mask dialog's list: it goes first.
    release(forms.EditMaskForm);
    release(forms.MaskForm);
    release(forms.ExportForm);
    release(forms.RenameForm);
    release(forms.MoveForm);
    release(forms.DeleteForm);
    release(forms.SettingsForm);
    release(forms.AboutForm);
    // The main window goes last; its destructor closes the run journals.
    release(forms.MainForm);
}

} // namespace quorvel
