// quorvel: the duplicate-file finder's window. It takes no arguments.
#include "platform/TerminationRequests.h"
#include "settings/Language.h"
#include "settings/SettingsLocation.h"
#include "ui/AppForms.h"
#include "ui/BrennaMain.h"
#include "ui/CloseOnRequest.h"
#include "ui/Fonts.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    // First of all, so that a request during the start is kept: it is taken
    // once the window is up.
    quorvel::platform::WatchTerminationRequests();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setFont(quorvel::WindowFont());
    // The windows come up in the chosen language; the rest of the settings
    // is read while the main window is made.
    quorvel::ApplyLanguage(
        quorvel::ReadLanguageSetting(quorvel::SettingsFilePath(quorvel::SettingsFileName)));

    quorvel::CreateAppForms();
    quorvel::AppForms().MainForm->show();
    // Once the window is up, so the question has a window to belong to.
    QTimer::singleShot(0, quorvel::AppForms().MainForm, &quorvel::TMainForm::OfferUndoOfEarlierRuns);
    quorvel::CloseOnTerminationRequests(quorvel::AppForms().MainForm);
    const int result = QApplication::exec();
    quorvel::ReleaseAppForms();
    return result;
}
