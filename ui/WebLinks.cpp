#include "ui/WebLinks.h"

// Generated from the cache variables into the build folder.
#include "WebLinksBuilt.h"

namespace quorvel {

const TWebLinks& BuiltInWebLinks() {
    static const TWebLinks links{BuiltHomePage, BuiltDonationPage, BuiltAlsoTryPage, BuiltSupportMail};
    return links;
}

} // namespace quorvel
