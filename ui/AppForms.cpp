#include "ui/AppForms.h"

#include "ui/AboutUnit.h"
#include "ui/BrennaMain.h"
#if __has_include("settings/SettingsUnit.h")
#include "settings/SettingsUnit.h"
#define QUORVEL_HAVE_SETTINGS_FORM 1
#endif

namespace quorvel {

TAppForms& AppForms()
{
    static TAppForms forms;
    return forms;
}

void CreateAppForms()
{
    TAppForms& forms = AppForms();
    forms.MainForm = new TMainForm(forms.Globals);
    // Here: TDeleteForm, TMoveForm, TRenameForm (file actions).
    // Here: TExportForm (export dialog).
    forms.AboutForm = new TAboutForm();
    // Here: TMaskForm, TEditMaskForm (mask dialogs).
#ifdef QUORVEL_HAVE_SETTINGS_FORM
    forms.SettingsForm = new TSettingsForm(forms.Globals);
#endif
}

void ReleaseAppForms()
{
    TAppForms& forms = AppForms();
    for (QDialog** dialog : {&forms.SettingsForm, &forms.AboutForm}) {
        delete *dialog;
        *dialog = nullptr;
    }
    delete forms.MainForm;
    forms.MainForm = nullptr;
}

}  // namespace quorvel
