// Every outside address the program opens, in one place. The product has no
// public site yet: the addresses are placeholders under ".example", to be
// replaced here when it has one. The help page is not here: it is a local
// page shipped with the program.
#pragma once

namespace quorvel::WebLinks {

// The update button opens the home page, where the latest version is offered.
inline constexpr const char* HomePage = "https://quorvel.example/";
inline constexpr const char* UpdatePage = HomePage;
inline constexpr const char* DonationPage = "https://quorvel.example/donate/";
inline constexpr const char* PelmoraDownloadPage = "https://pelmora.example/download/";
inline constexpr const char* SupportMail = "support@quorvel.example";
// SupportMail as the About box shows it and opens it.
inline constexpr const char* SupportMailLink = "mailto:support@quorvel.example";

} // namespace quorvel::WebLinks
