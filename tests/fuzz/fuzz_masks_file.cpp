// The masks.ini reader: any bytes (UTF-16 either way with its mark, UTF-8
// with its mark, locale text) give lines that our own writer stores and the
// reader gives back unchanged, through memory and through a real file; the
// entries the list keeps are exactly those with a usable mask; an entry
// split into description and mask and put together again keeps both.
#include "settings/Masks.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace {

using namespace quorvel;

void CheckEntry(const QString& entry) {
    const QString mask = MaskOf(entry);
    const QString description = DescriptionOf(entry);
    const QString composed = ComposeMaskEntry(description, mask);
    FUZZ_CHECK(MaskOf(composed) == mask);
    // An entry ending in "|" has no description, by the original's rule.
    if (!mask.isEmpty()) {
        QString expected = description;
        expected.replace(u'|', u'_');
        FUZZ_CHECK(DescriptionOf(composed) == MaskOf(expected));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QStringList lines = DecodeMaskFile(bytes);
    for (const QString& line : lines)
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n') && !line.contains(QChar(0x2028)));
    FUZZ_CHECK(DecodeMaskFile(EncodeMaskFile(lines)) == lines);

    const QStringList usable = UsableMaskEntries(lines);
    qsizetype next = 0;
    for (const QString& line : lines) {
        const QString mask = MaskOf(line);
        if (mask == AnyFileMask || HasForbiddenMaskChar(mask)) continue;
        FUZZ_CHECK(next < usable.size() && usable[next] == line);
        ++next;
    }
    FUZZ_CHECK(next == usable.size());
    for (const QString& line : lines)
        CheckEntry(line);

    // Through the file, as the mask dialog reads and writes it: a short file
    // costs little; a long one is left to the in-memory checks above.
    if (size <= 512) {
        const std::string path = fuzz::ScratchFolder() + "/" + MaskFileName;
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            FUZZ_CHECK(out.good());
        }
        QStringList read{QStringLiteral("left alone")};
        FUZZ_CHECK(ReadMaskFile(path, read) == MaskFileRead::Read);
        FUZZ_CHECK(read == lines);
        FUZZ_CHECK(WriteMaskFile(path, usable) == 0);
        FUZZ_CHECK(ReadMaskFile(path, read) == MaskFileRead::Read);
        FUZZ_CHECK(read == usable);
    }
    return 0;
}
