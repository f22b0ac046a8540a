// The grouping takes its checksums and content classes from the run reader,
// on worker threads or its own. These cases aim at what that road could get
// wrong: equal CRC-32 of different contents (neither mode may trust it), runs
// too large to keep every handle open or to hold in memory, and several
// classes in one run.
#include "CrcForge.h"
#include "ReadWorkers.h"
#include "RecordingObserver.h"
#include "SearchHarness.h"
#include "engine/Crc32.h"
#include "engine/SearchDriver.h"
#include "support/TestTree.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace quorvel;
using quorvel::test::PseudoRandomBytes;
using quorvel::test::RecordingObserver;
using quorvel::test::SameCrcOtherBytes;
using quorvel::test::TempDir;
using quorvel::test::WriteFile;

namespace {

using Groups = std::set<std::set<std::string>>;

// The groups a search finds, as sets of names, in no particular order.
Groups Search(const std::string& folder, bool byteByByte, int workers) {
    test::Search search(folder, byteByByte, workers);
    search.Run();
    Groups groups;
    for (const test::Group& group : search.Found()) {
        std::set<std::string> names;
        for (const std::string& path : group)
            names.insert(path.substr(path.rfind('/') + 1));
        groups.insert(names);
    }
    return groups;
}

class ReadAhead : public test::BothReadings {};

} // namespace

TEST_P(ReadAhead, EqualChecksumsOfDifferentContents) {
    for (size_t size : {size_t{1000}, size_t{70000}}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const std::string a = PseudoRandomBytes(size, 1);
        const std::string b = SameCrcOtherBytes(a, 100);
        ASSERT_NE(a, b);
        ASSERT_EQ(Crc32Of(a.data(), a.size()), Crc32Of(b.data(), b.size()));
        WriteFile(dir / "a", a);
        WriteFile(dir / "b", b);
        WriteFile(dir / "c", a);
        EXPECT_EQ(Search(dir.path(), false, Workers()), (Groups{{"a", "c"}}));
        EXPECT_EQ(Search(dir.path(), true, Workers()), (Groups{{"a", "c"}}));
    }
}

// Pairs of equal files in runs of one size: more files than keep their
// handles between the first block and the rest (70 x 70000 bytes), more bytes
// than are held for an in-memory comparison (24 x 60000), and many tiny
// files with a few contents and one without a twin.
TEST_P(ReadAhead, LargeRunsAndManyClasses) {
    struct Case {
        size_t files;
        size_t size;
        size_t contents;
    };
    for (const Case& c : {Case{70, 70000, 35}, Case{24, 60000, 12}, Case{41, 100, 4}}) {
        SCOPED_TRACE(c.files);
        TempDir dir;
        Groups want;
        std::vector<std::set<std::string>> byContent(c.contents);
        for (size_t i = 0; i < c.files; ++i) {
            const std::string name = "f" + std::to_string(i);
            const bool lonely = i + 1 == c.files && c.files % 2 == 1;
            WriteFile(dir / name,
                      PseudoRandomBytes(c.size, static_cast<uint32_t>(lonely ? 1000 : i % c.contents)));
            if (!lonely) byContent[i % c.contents].insert(name);
        }
        want.insert(byContent.begin(), byContent.end());
        EXPECT_EQ(Search(dir.path(), false, Workers()), want);
        EXPECT_EQ(Search(dir.path(), true, Workers()), want);
    }
}

INSTANTIATE_TEST_SUITE_P(, ReadAhead, test::BothReadingCounts(), test::ReadingName);
