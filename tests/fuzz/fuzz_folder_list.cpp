// The folder list of the settings file: hex text, decoded to bytes, then to
// folder names (UTF-16 with a mark, UTF-8, or locale bytes). Whatever a
// damaged or foreign value decodes to must survive our own encoding; any
// list of native names must come back byte for byte; valid UTF-8 names must
// be stored as plain UTF-16 (checked against Qt's converter).
//
// The input is used three ways: as the hex text of the settings value, as
// the decoded bytes themselves, and as native names separated by NUL bytes
// (a NUL can be no part of a path).
#include "settings/FolderListEncoding.h"
#include "settings/UnicodeIniFiles.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using quorvel::DecodeFolderList;
using quorvel::EncodeFolderList;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char Upper(char c) {
    return (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool ValidUtf8(std::string_view text) {
    // Qt's strict decoder turns every ill-formed sequence into U+FFFD.
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QByteArray back = decoded.toUtf8();
    return std::string_view(back.constData(), static_cast<size_t>(back.size())) == text;
}

void CheckHex(std::string_view hex) {
    std::string bytes(hex.size() / 2, '\0');
    const size_t decoded = quorvel::HexToBytes(hex, bytes.data(), bytes.size());
    FUZZ_CHECK(decoded <= bytes.size());
    bytes.resize(decoded);
    // Decoding stops only at the end or at a pair that is no hex.
    if (2 * decoded + 1 < hex.size())
        FUZZ_CHECK(!IsHexDigit(hex[2 * decoded]) || !IsHexDigit(hex[2 * decoded + 1]));
    std::string expected;
    for (char c : hex.substr(0, 2 * decoded))
        expected += Upper(c);
    FUZZ_CHECK(quorvel::BytesToHex(bytes) == expected);
}

void CheckNames(const std::vector<std::string>& names) {
    FUZZ_CHECK(DecodeFolderList(EncodeFolderList(names)) == names);
    for (const std::string& name : names) {
        const std::u16string units = quorvel::NativeToUtf16(name);
        FUZZ_CHECK(quorvel::Utf16ToNative(units) == name);
        if (ValidUtf8(name)) {
            const QString qt = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
            FUZZ_CHECK(units == std::u16string_view(reinterpret_cast<const char16_t*>(qt.utf16()),
                                                    static_cast<size_t>(qt.size())));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    CheckHex(input);
    // Whatever a value decodes to is a list we can store and read back.
    const std::vector<std::string> fromHex = DecodeFolderList(input);
    CheckNames(fromHex);
    const std::vector<std::string> fromBytes = quorvel::FolderListFromBytes(input);
    for (const std::string& name : fromBytes)
        FUZZ_CHECK(name.find('\0') == std::string::npos);
    CheckNames(fromBytes);

    std::vector<std::string> names;
    for (std::string_view rest = input; !rest.empty();) {
        const size_t end = rest.find('\0');
        names.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    CheckNames(names);
    return 0;
}
