// Checksums remembered between searches: a search with the cache finds
// exactly the groups of a search without it, reads nothing of an unchanged
// file the second time, reads again every file whose key moved in any field
// (a byte changed with the modification time put back: only the change time
// differs), never trusts a damaged or foreign database, and keeps its bounds.
// The cache is opened with a clock some seconds ahead, as a search started
// later would, since files made a moment ago are not remembered.
#include "../engine/ReadWorkers.h"
#include "../engine/SearchHarness.h"
#include "cache/ChecksumCache.h"
#include "platform/CacheFile.h"
#include "support/FaultySystemCalls.h"
#include "support/ScopedEnv.h"
#include "support/TestTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace quorvel;
using quorvel::test::PseudoRandomBytes;
using quorvel::test::Search;
using quorvel::test::TempDir;
using quorvel::test::WriteFile;

namespace {

constexpr int64_t Second = 1'000'000'000;
constexpr int64_t Day = 86'400 * Second;
const int64_t Later = platform::WallClockNs() + 10 * Second;

// Pairs and near misses of every kind the reading tells apart: small files,
// files above one block alike, with another first block, and with the same
// first block and another tail.
void BuildTree(const std::string& root) {
    const std::string big = PseudoRandomBytes(3 * ReadBlockSize + 7, 1);
    std::string otherTail = big;
    otherTail.back() ^= 1;
    std::string otherFirst = big;
    otherFirst[10] ^= 1;
    const std::string small = PseudoRandomBytes(4000, 2);
    std::string smallOther = small;
    smallOther[3999] ^= 1;
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{{"big1", big},
                                                                                      {"big2", big},
                                                                                      {"tail", otherTail},
                                                                                      {"first", otherFirst},
                                                                                      {"small1", small},
                                                                                      {"small2", small},
                                                                                      {"small3", smallOther}})
        WriteFile(root + name, bytes);
}

test::Groups SearchWith(const std::string& root, ChecksumMemory* memory, int workers,
                        bool byteByByte = false) {
    Search s(root, byteByByte, workers);
    s.request.Memory = memory;
    s.Run();
    EXPECT_EQ(s.outcome, TSearchOutcome::Finished);
    return s.Found();
}

// Opens of files below `root` during a search.
int OpensBelow(const std::string& root, ChecksumMemory* memory, int workers) {
    platform::FaultySystemCalls calls;
    int opens = 0;
    calls.AddHook(
        platform::SystemCall::Open, [&](int) { ++opens; },
        [&](const std::string& p) { return p.rfind(root, 0) == 0 && p.size() > root.size(); });
    platform::ScopedSystemCalls scope(calls);
    SearchWith(root, memory, workers);
    return opens;
}

// Runs SQL on the database file behind the cache's back.
void Tamper(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

int64_t FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

class ChecksumCacheSearch : public test::BothReadings {
  protected:
    TempDir tree, cacheDir;
    std::string db = cacheDir / "checksums.sqlite";
    void SetUp() override { BuildTree(tree.path()); }
};

TEST_P(ChecksumCacheSearch, SecondSearchOpensNothingAndFindsTheSameGroups) {
    const test::Groups truth = SearchWith(tree.path(), nullptr, Workers());
    ASSERT_EQ(truth.size(), 2u);
    {
        ChecksumCache cache(db, DefaultChecksumCacheBytes, Later);
        ASSERT_TRUE(cache.Usable());
        EXPECT_EQ(SearchWith(tree.path(), &cache, Workers()), truth);
        EXPECT_EQ(cache.Counts().Remembered, 7);
    }
    ChecksumCache cache(db, DefaultChecksumCacheBytes, Later);
    EXPECT_EQ(OpensBelow(tree.path(), &cache, Workers()), 0);
    EXPECT_EQ(cache.Counts().Recalled, 7);
    EXPECT_EQ(SearchWith(tree.path(), &cache, Workers()), truth);
}

// One byte changed in place, the modification time put back: the size and
// the modification time say nothing, only the change time moved.
TEST_P(ChecksumCacheSearch, ChangedFileWithItsTimeRestoredIsReadAgainEveryTime) {
    struct Change {
        const char* name;
        int64_t at;
    };
    const Change changes[] = {{"big2", 5},     {"big2", 3 * ReadBlockSize + 6}, {"small2", 100}, {"big2", 5},
                              {"small2", 100}, {"tail", 3 * ReadBlockSize + 6}};
    for (int round = 0; round < 2; ++round) {
        for (const Change& c : changes) {
            {
                ChecksumCache cache(db, DefaultChecksumCacheBytes, Later);
                SearchWith(tree.path(), &cache, Workers());
            }
            const std::string path = tree / c.name;
            // Past the file clock's tick, so that the change time moves.
            ::usleep(20'000);
            struct stat before {};
            ASSERT_EQ(::stat(path.c_str(), &before), 0);
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            unsigned char byte = 0;
            ASSERT_EQ(::pread(fd, &byte, 1, c.at), 1);
            byte ^= 0x40;
            ASSERT_EQ(::pwrite(fd, &byte, 1, c.at), 1);
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::futimens(fd, times), 0);
            ::close(fd);
            struct stat after {};
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            ASSERT_EQ(after.st_size, before.st_size);
            ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            ASSERT_NE(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);

            const test::Groups truth = SearchWith(tree.path(), nullptr, Workers());
            ChecksumCache cache(db, DefaultChecksumCacheBytes, Later);
            EXPECT_EQ(SearchWith(tree.path(), &cache, Workers()), truth) << c.name << " at " << c.at;
        }
    }
}

// Damaged or foreign databases: each is set aside, the search finds what it
// finds without a cache, and a new database is begun in its place.
TEST_P(ChecksumCacheSearch, DamagedOrForeignDatabaseIsSetAsideAndRebuilt) {
    const test::Groups truth = SearchWith(tree.path(), nullptr, Workers());
    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const auto filled = [&] {
        platform::RemoveCacheFile(db);
        ChecksumCache cache(db, DefaultChecksumCacheBytes, Later);
        SearchWith(tree.path(), &cache, Workers());
    };
    const Case cases[] = {
        {"garbage", [&] { WriteFile(db, PseudoRandomBytes(20000, 7)); }},
        {"garbage after a valid header",
         [&] {
             filled();
             std::string bytes = PseudoRandomBytes(8192, 8);
             const int fd = ::open(db.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 4096), static_cast<ssize_t>(bytes.size()));
             ::close(fd);
         }},
        {"another program's database", [&] { Tamper(db, "CREATE TABLE photos(path TEXT, crc INTEGER)"); }},
        {"another application id",
         [&] {
             filled();
             Tamper(db, "PRAGMA application_id=1");
         }},
        {"another version",
         [&] {
             filled();
             Tamper(db, "PRAGMA user_version=2");
         }},
        {"another schema",
         [&] {
             filled();
             Tamper(db, "CREATE TABLE extra(x)");
         }},
        // Values that claim every file equal, the row's seal not renewed.
        {"rows changed behind its back",
         [&] {
             filled();
             Tamper(db, "UPDATE sums SET crc=1, hi=2, lo=3, first_crc=4, first_hi=5, first_lo=6");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::RemoveCacheFile(db);
        platform::RemoveCacheFile(db + ".damaged");
        c.damage();
        {
            ChecksumCache cache(db, DefaultChecksumCacheBytes, Later);
            EXPECT_EQ(SearchWith(tree.path(), &cache, Workers()), truth);
        }
        EXPECT_TRUE(Exists(db + ".damaged"));
        // Whichever search noticed it, the next one has a sound cache.
        {
            ChecksumCache cache(db, DefaultChecksumCacheBytes, Later);
            SearchWith(tree.path(), &cache, Workers());
        }
        ChecksumCache cache(db, DefaultChecksumCacheBytes, Later);
        ASSERT_TRUE(cache.Usable());
        EXPECT_EQ(SearchWith(tree.path(), &cache, Workers()), truth);
        EXPECT_EQ(cache.Counts().Recalled, 7);
    }
}

// Byte by byte compares the bytes, whatever a memory would say: it is
// neither asked nor told.
TEST_P(ChecksumCacheSearch, ByteByByteNeverAsksNorTells) {
    class Liar : public ChecksumMemory {
      public:
        int calls = 0;
        bool Recall(const TChecksumKey&, TFileValues& v) override {
            ++calls;
            v.FirstRead = v.Read = true;
            return true;
        }
        void Remember(const TChecksumKey&, const TFileValues&) override { ++calls; }
    } liar;
    const test::Groups truth = SearchWith(tree.path(), nullptr, Workers(), true);
    EXPECT_EQ(SearchWith(tree.path(), &liar, Workers(), true), truth);
    EXPECT_EQ(liar.calls, 0);
}

// Faults of the cache's own file steps leave a search without a cache.
TEST_P(ChecksumCacheSearch, CacheFileFaultsMeanNoCache) {
    using platform::Fault;
    using platform::SystemCall;
    const test::Groups truth = SearchWith(tree.path(), nullptr, Workers());
    // Long enough to be taken for a database with pages (a shorter file is
    // taken for an empty one and begun again in place).
    WriteFile(db, PseudoRandomBytes(8192, 9));
    struct Case {
        const char* what;
        Fault fault;
    };
    const Case cases[] = {
        {"the file cannot be opened",
         Fault(SystemCall::Open, EACCES, 1, 0, platform::PathContains("checksums"))},
        {"a damaged file cannot be set aside", Fault(SystemCall::Rename, EROFS, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FaultySystemCalls calls({c.fault});
        platform::ScopedSystemCalls scope(calls);
        ChecksumCache cache(db, DefaultChecksumCacheBytes, Later);
        EXPECT_FALSE(cache.Usable());
        EXPECT_EQ(SearchWith(tree.path(), &cache, Workers()), truth);
        EXPECT_GT(calls.Struck(), 0);
    }
    EXPECT_FALSE(Exists(db + ".damaged"));
    {
        test::ScopedEnv home("XDG_CACHE_HOME", cacheDir / "locked/cache");
        platform::FaultySystemCalls calls({Fault(SystemCall::MakeFolder, EACCES, 1, 0)});
        platform::ScopedSystemCalls scope(calls);
        EXPECT_EQ(ChecksumCachePath(true), "");
        EXPECT_EQ(ChecksumCachePath(false), cacheDir / "locked/cache/Quorvel/checksums.sqlite");
    }
}

// A file changed a moment before the cache opened may change again within
// the same tick of the file clock: it is read every time until it is older.
TEST_P(ChecksumCacheSearch, FilesChangedJustNowAreNotRemembered) {
    {
        ChecksumCache cache(db);
        SearchWith(tree.path(), &cache, Workers());
        EXPECT_EQ(cache.Counts().Remembered, 0);
    }
    ChecksumCache cache(db, DefaultChecksumCacheBytes, Later);
    SearchWith(tree.path(), &cache, Workers());
    EXPECT_EQ(cache.Counts().Recalled, 0);
}

INSTANTIATE_TEST_SUITE_P(, ChecksumCacheSearch, test::BothReadingCounts(), test::ReadingName);

TFileValues Values(uint32_t n) {
    TFileValues v;
    v.Read = true;
    v.Crc = n;
    v.Strong = {n, n};
    return v;
}

TChecksumKey Key(uint64_t inode) {
    return TChecksumKey{1, inode, 100, Second, Second};
}

// A key that differs in any one field is another file: a remount that
// changed the device number, a new inode, or any size or time.
TEST(ChecksumCacheKeys, AnyFieldDifferentIsAMiss) {
    TempDir dir;
    const std::string db = dir / "c.sqlite";
    const TChecksumKey stored{7, 70, 100'000, 5 * Second, 6 * Second};
    const int64_t t0 = 1'000 * Day;
    {
        ChecksumCache c(db, DefaultChecksumCacheBytes, t0);
        TFileValues v = Values(9);
        v.FirstRead = true;
        v.FirstCrc = 8;
        c.Remember(stored, v);
    }
    ChecksumCache c(db, DefaultChecksumCacheBytes, t0);
    TFileValues v;
    ASSERT_TRUE(c.Recall(stored, v));
    EXPECT_TRUE(v.Read && v.FirstRead && v.Crc == 9 && v.FirstCrc == 8);
    const auto changed = [&](auto change) {
        TChecksumKey k = stored;
        change(k);
        return k;
    };
    const TChecksumKey others[] = {
        changed([](TChecksumKey& k) { k.Device = 8; }),     changed([](TChecksumKey& k) { k.Inode = 71; }),
        changed([](TChecksumKey& k) { k.Size = 100'001; }), changed([](TChecksumKey& k) { k.ModifyNs += 1; }),
        changed([](TChecksumKey& k) { k.ChangeNs += 1; }),
    };
    for (const TChecksumKey& k : others) {
        TFileValues none;
        EXPECT_FALSE(c.Recall(k, none));
        EXPECT_FALSE(none.Read || none.FirstRead);
    }
}

TEST(ChecksumCacheBounds, RowsUnseenForNinetyDaysAreDropped) {
    TempDir dir;
    const std::string db = dir / "c.sqlite";
    const int64_t t0 = 1'000 * Day;
    {
        ChecksumCache c(db, DefaultChecksumCacheBytes, t0);
        c.Remember(Key(1), Values(1));
        c.Remember(Key(2), Values(2));
    }
    {
        // Seen again at 60 days: 90 days count from then.
        ChecksumCache c(db, DefaultChecksumCacheBytes, t0 + 60 * Day);
        TFileValues v;
        EXPECT_TRUE(c.Recall(Key(2), v));
        EXPECT_EQ(v.Crc, 2u);
    }
    { ChecksumCache c(db, DefaultChecksumCacheBytes, t0 + 100 * Day); }
    ChecksumCache c(db, DefaultChecksumCacheBytes, t0 + 100 * Day);
    TFileValues v;
    EXPECT_FALSE(c.Recall(Key(1), v));
    EXPECT_TRUE(c.Recall(Key(2), v));
}

TEST(ChecksumCacheBounds, FileNeverGrowsBeyondItsBound) {
    TempDir dir;
    const std::string db = dir / "c.sqlite";
    constexpr int64_t Bound = 256 * 1024;
    const int64_t t0 = 1'000 * Day;
    uint64_t inode = 0;
    for (int session = 0; session < 8; ++session) {
        ChecksumCache c(db, Bound, t0 + session * Second * 3600);
        for (int i = 0; i < 2000; ++i, ++inode)
            c.Remember(Key(inode), Values(static_cast<uint32_t>(inode)));
        EXPECT_LE(FileSize(db), Bound);
    }
    EXPECT_LE(FileSize(db), Bound);
    ChecksumCache c(db, Bound, t0 + 9 * Second * 3600);
    TFileValues v;
    EXPECT_TRUE(c.Recall(Key(inode - 1), v)); // the newest stay
    EXPECT_FALSE(c.Recall(Key(0), v));        // the oldest made room
    EXPECT_EQ(v.Crc, static_cast<uint32_t>(inode - 1));
}

TEST(ChecksumCacheBounds, LoweredBoundShrinksTheFile) {
    TempDir dir;
    const std::string db = dir / "c.sqlite";
    const int64_t t0 = 1'000 * Day;
    {
        ChecksumCache c(db, DefaultChecksumCacheBytes, t0);
        for (uint64_t i = 0; i < 20000; ++i)
            c.Remember(Key(i), Values(static_cast<uint32_t>(i)));
    }
    ASSERT_GT(FileSize(db), 512 * 1024);
    {
        ChecksumCache c(db, 128 * 1024, t0 + Day);
        EXPECT_TRUE(c.Usable());
    }
    EXPECT_LE(FileSize(db), 128 * 1024);
}

TEST(ChecksumCacheBounds, ClearRemovesTheDatabase) {
    TempDir dir;
    const std::string db = dir / "c.sqlite";
    {
        ChecksumCache c(db, DefaultChecksumCacheBytes, 1'000 * Day);
        c.Remember(Key(1), Values(1));
    }
    ASSERT_TRUE(Exists(db));
    EXPECT_EQ(ClearChecksumCache(db), 0);
    EXPECT_FALSE(Exists(db));
    EXPECT_EQ(ClearChecksumCache(db), 0);
}

} // namespace
