#include "settings/Language.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

namespace quorvel {

namespace {

TLanguage applied = TLanguage::Designed;
// Owned by the application object, so it goes with it.
QPointer<QTranslator> english;

} // namespace

bool ShowsEnglish(TLanguage choice, const QLocale& system) {
    if (choice != TLanguage::System) return choice == TLanguage::English;
    switch (system.language()) {
    case QLocale::C:
    case QLocale::Chinese:
    case QLocale::Cantonese:
        return false;
    default:
        return true;
    }
}

void ApplyLanguage(TLanguage choice, const QLocale& system) {
    applied = choice;
    const bool wanted = ShowsEnglish(choice, system);
    if (wanted == EnglishShown()) return;
    if (!wanted) {
        QCoreApplication::removeTranslator(english);
        delete english;
        return;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Built into the program; should it ever be missing, the designed
    // captions stay, which every user can still work with.
    if (!translator->load(QStringLiteral(":/i18n/quorvel_en.qm"))) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    english = translator;
}

TLanguage AppliedLanguage() {
    return applied;
}

bool EnglishShown() {
    return !english.isNull();
}

} // namespace quorvel
