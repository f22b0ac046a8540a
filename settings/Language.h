// The face of the program: the captions as designed, or English. The English
// captions come from the translation built into the program (translations/),
// installed for the whole application; every window retranslates itself when
// it gets the LanguageChange event that installing or removing it posts.
//
// Following the system (the default) shows the designed captions to a user
// whose language is Chinese, and to one whose locale is C or POSIX, which
// names no language (a bare system, a build machine); everyone else reads
// English, which more of them can read than Chinese.
//
// Messages the program builds in English, and everything it writes to files,
// are the same in either face.
//
// Threading: user-interface thread only; needs the application object.
#pragma once

#include "settings/ProgramSettings.h"

#include <QLocale>

namespace quorvel {

// Whether `choice` shows English captions for a user whose locale is `system`.
bool ShowsEnglish(TLanguage choice, const QLocale& system = QLocale::system());

// Shows the captions `choice` asks for, from now on: windows made later come
// up in that face, and existing ones follow once the posted LanguageChange
// events are delivered. Nothing happens when the face stays the same.
void ApplyLanguage(TLanguage choice, const QLocale& system = QLocale::system());

// The choice last applied; Designed until ApplyLanguage is called.
TLanguage AppliedLanguage();

// Whether the English translation is installed now.
bool EnglishShown();

} // namespace quorvel
