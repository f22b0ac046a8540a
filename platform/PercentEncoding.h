// Percent-encoding of paths, for file:// URIs and the trash's info files.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::platform {

// Every byte but ASCII letters, digits and the characters of `plain` as %XX
// (upper-case hex); bytes that are not valid UTF-8 travel as their own %XX.
std::string PercentEncoded(std::string_view text, std::string_view plain);

} // namespace quorvel::platform
