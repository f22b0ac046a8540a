// Every outside address the program opens, in one place. They are settings
// of the build (CMake cache variables, see ui/CMakeLists.txt): a build that
// sets none has no site to send its user to, and the controls that would
// open one are hidden. The help page is not here: it is a local page shipped
// with the program.
#pragma once

#include <string>

namespace quorvel {

struct TWebLinks {
    // The product's home page, where the latest version is offered: the
    // Update button and the About box's site link (QUORVEL_HOME_PAGE).
    std::string HomePage;
    // The donation note on the main window (QUORVEL_DONATION_PAGE).
    std::string DonationPage;
    // The About box's "Also Try:" button (QUORVEL_ALSO_TRY_PAGE).
    std::string AlsoTryPage;
    // The support address without "mailto:", the About box's mail link
    // (QUORVEL_SUPPORT_MAIL).
    std::string SupportMail;

    bool operator==(const TWebLinks&) const = default;
};

// The addresses this build was configured with; empty where none was set.
const TWebLinks& BuiltInWebLinks();

} // namespace quorvel
