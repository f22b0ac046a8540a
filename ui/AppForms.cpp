#include "ui/AppForms.h"

#include "export/ExportUnit.h"
#include "settings/EditMaskUnit.h"
#include "settings/MaskUnit.h"
#include "settings/SettingsUnit.h"
#include "ui/AboutUnit.h"
#include "ui/BrennaMain.h"

namespace quorvel {

TAppForms& AppForms() {
    static TAppForms forms;
    return forms;
}

void CreateAppForms() {
    TAppForms& forms = AppForms();
    forms.MainForm = new TMainForm(forms.Globals);
    // Here: TDeleteForm, TMoveForm, TRenameForm (file actions).
    forms.ExportForm = new TExportForm(forms.Globals);
    forms.AboutForm = new TAboutForm();
    forms.MaskForm = new TMaskForm(forms.Globals);
    forms.EditMaskForm = new TEditMaskForm(forms.Globals, *forms.MaskForm);
    forms.SettingsForm = new TSettingsForm(forms.Globals);
}

void ReleaseAppForms() {
    TAppForms& forms = AppForms();
    // The edit dialog works on the mask dialog's list: it goes first.
    delete forms.EditMaskForm;
    forms.EditMaskForm = nullptr;
    delete forms.MaskForm;
    forms.MaskForm = nullptr;
    delete forms.ExportForm;
    forms.ExportForm = nullptr;
    for (QDialog** dialog : {&forms.SettingsForm, &forms.AboutForm}) {
        delete *dialog;
        *dialog = nullptr;
    }
    delete forms.MainForm;
    forms.MainForm = nullptr;
}

} // namespace quorvel
