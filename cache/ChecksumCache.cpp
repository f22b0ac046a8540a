/*
 * Keeps file checksums in an SQLite table between searches, behind the ChecksumMemory interface.
 * The constructor opens the file through Impl::Start, which inspects the schema. It then either
 * prepares the statements, or sets a foreign or damaged file aside and begins a fresh one. Recall
 * runs Lookup inside one shared read transaction and queues a renewal of the seen stamp for old
 * hits. Remember queues rows in pending, and Flush ends the read transaction and writes both
 * queues in one write transaction. Any damage sets the damaged flag, which stops further use and
 * makes the destructor set the file aside after closing; otherwise the destructor flushes, commits
 * and prunes.
 */
#include "cache/ChecksumCache.h"

#include "engine/StrongHash.h"
#include "platform/CacheFile.h"

#include <algorithm>
#include <array>
#include <sqlite3.h>
#include <vector>

namespace quorvel {

namespace {

constexpr int32_t ApplicationId = 0x51564353; // "QVCS"
constexpr int32_t SchemaVersion = 1;
// All times are nanoseconds: KeepUnseen is 90 × 86,400 × 10^9 = 7.776e15 ns, well inside int64.
constexpr int64_t Second = 1'000'000'000;
constexpr int64_t Day = 86'400 * Second;
constexpr int64_t KeepUnseen = 90 * Day;
// A row's "seen" stamp is renewed at most this often, so that searching an
// unchanged tree again writes nothing.
constexpr int64_t SeenRenewal = Day;
// A change time this close to the opening (or later) is not trusted to move
// on the next write: file times advance in clock ticks, not nanoseconds.
constexpr int64_t ChangeMargin = 2 * Second;
// Remember flushes once pending reaches this many rows; the destructor flushes whatever is left.
constexpr size_t BatchRows = 1024;
// SQLite's own page cache, in KiB: the kernel's holds the file anyway, and a
// search must not grow by more.
constexpr int CacheKiB = 128;

// Inspect compares the stored CREATE text with these strings character for character, so any edit
// here makes every existing file foreign.
constexpr const char* TableSql =
    "CREATE TABLE sums(device INTEGER NOT NULL, inode INTEGER NOT NULL, "
    "size INTEGER NOT NULL, mtime INTEGER NOT NULL, ctime INTEGER NOT NULL, "
    "parts INTEGER NOT NULL, first_crc INTEGER NOT NULL, first_hi INTEGER NOT "
    "NULL, first_lo INTEGER NOT NULL, crc INTEGER NOT NULL, hi INTEGER NOT NULL, "
    "lo INTEGER NOT NULL, seen INTEGER NOT NULL, seal INTEGER NOT NULL, "
    "PRIMARY KEY(size DESC, device, inode)) WITHOUT ROWID";
constexpr const char* IndexSql = "CREATE INDEX sums_seen ON sums(seen)";

// Bits of the parts column, telling which of the two checksum sets a row holds. A row with neither
// is never written, since Remember returns early.
constexpr int64_t PartFirst = 1;
constexpr int64_t PartWhole = 2;

// One table row in memory; each strong hash is kept as two 64-bit halves because SQLite integers
// are signed 64-bit.
struct Row {
    TChecksumKey key;
    int64_t parts = 0;
    uint32_t firstCrc = 0;
    TStrongHash firstStrong;
    uint32_t crc = 0;
    TStrongHash strong;
    int64_t seen = 0;
};

// A row's fields hashed together: a row damaged inside a page that SQLite
// still reads is not believed.
int64_t SealOf(const Row& r) {
    // Every column but seen and seal is covered, so the renew statement can change seen without
    // recomputing the seal; the hash spans the array's 96 bytes.
    const std::array<uint64_t, 12> fields{r.key.Device,
                                          r.key.Inode,
                                          static_cast<uint64_t>(r.key.Size),
                                          static_cast<uint64_t>(r.key.ModifyNs),
                                          static_cast<uint64_t>(r.key.ChangeNs),
                                          static_cast<uint64_t>(r.parts),
                                          r.firstCrc,
                                          r.firstStrong.High,
                                          r.firstStrong.Low,
                                          r.crc,
                                          r.strong.High,
                                          r.strong.Low};
    return static_cast<int64_t>(BlockHashOf(fields.data(), sizeof fields));
}

// Masking with 0xFF reduces an extended result code to its primary one, e.g. SQLITE_CORRUPT_VTAB
// to SQLITE_CORRUPT.
bool Damaged(int code) {
    code &= 0xFF;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_FORMAT;
}

// Owns one prepared statement and finalizes it when destroyed; Finalize lets Impl::Close release
// statements before the connection is closed.
class Statement {
  public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    int Prepare(sqlite3* db, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr);
    }
    sqlite3_stmt* get() const { return s_; }
    void Finalize() {
        sqlite3_finalize(s_);
        s_ = nullptr;
    }

  private:
    sqlite3_stmt* s_ = nullptr;
};

// Device, inode and hash halves above INT64_MAX are stored as negative numbers and come back
// unchanged through the reverse casts in Lookup.
int64_t Signed(uint64_t v) {
    return static_cast<int64_t>(v);
}

} // namespace

// An empty path here makes the constructor open nothing, so Usable stays false.
std::string ChecksumCachePath(bool create) {
    const std::string folder = platform::CacheFolder(create);
    return folder.empty() ? std::string() : folder + ChecksumCacheName;
}

int ClearChecksumCache(const std::string& path) {
    return platform::RemoveCacheFile(path);
}

struct ChecksumCache::Impl {
    std::string path;
    // One clock for the cache's whole life: it stamps seen and judges renewal age, ChangeMargin
    // and the prune cutoff.
    int64_t now = 0;
    int64_t maxBytes = 0;
    sqlite3* db = nullptr;
    bool damaged = false; // found damaged while in use: set aside at the close
    // The lookups share one read transaction, so the file is locked once
    // for all of them and not once per file.
    bool reading = false;
    // Prepared once in Prepare and reused; each use resets the statement so that the next bind
    // starts clean.
    Statement find, store, renew;
    // New rows from Remember and seen updates for hits from Lookup; Flush empties both whether or
    // not its write succeeded.
    std::vector<Row> pending;
    std::vector<std::pair<TChecksumKey, int64_t>> renewals;
    TCounts counts;

    ~Impl() { Close(); }

    // A damage code is also looked for in the extended code, since sqlite3_exec may run several
    // statements and fail in any of them.
    bool Exec(const char* sql) {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (Damaged(rc) || Damaged(sqlite3_extended_errcode(db))) damaged = true;
        return rc == SQLITE_OK;
    }

    // Statements are finalized before the connection closes; with sqlite3_close_v2, statements
    // left open would only defer the close.
    void Close() {
        find.Finalize();
        store.Finalize();
        renew.Finalize();
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    // The first column of the first row, a number; -1 when it cannot be read.
    int64_t Number(const char* sql) {
        Statement s;
        if (s.Prepare(db, sql) != SQLITE_OK) return -1;
        const int rc = sqlite3_step(s.get());
        if (Damaged(rc)) damaged = true;
        return rc == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : -1;
    }

    // Foreign: not ours, or damaged. Unavailable: cannot tell now (busy,
    // out of memory, an I/O error), which sets nothing aside.
    enum class Found { Ours, Empty, Foreign, Unavailable };

    Found Inspect() {
        Statement s;
        int rc = s.Prepare(db, "SELECT type, name, sql FROM sqlite_schema ORDER BY name");
        std::vector<std::string> schema;
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
                const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2));
                schema.emplace_back(sql ? sql : "");
            }
        }
        if (rc != SQLITE_DONE) return Damaged(rc) ? Found::Foreign : Found::Unavailable;
        const int64_t app = Number("PRAGMA application_id");
        const int64_t version = Number("PRAGMA user_version");
        if (schema.empty() && app == 0 && version == 0) return Found::Empty;
        const std::vector<std::string> ours{TableSql, IndexSql};
        if (app == ApplicationId && version == SchemaVersion && schema == ours) return Found::Ours;
        return Found::Foreign;
    }

    enum class Opened { Yes, No, Foreign };

    Opened Open() {
        // Without SQLITE_OPEN_CREATE, SQLite does not create a missing file, and
        // SQLITE_OPEN_NOFOLLOW refuses a path that is a symbolic link.
        if (platform::ClaimCacheFile(path) != 0) return Opened::No;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
            SQLITE_OK)
            return Opened::No;
        // Waits up to 2000 ms for another connection's lock before a call gives up as busy.
        sqlite3_busy_timeout(db, 2000);
        // Its small-allocation pool is memory held whether used or not.
        sqlite3_db_config(db, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 0, 0);
        const Found found = Inspect();
        if (found == Found::Foreign) return Opened::Foreign;
        // A failure that is not damage gives No and leaves the file where it is; a damage code
        // seen along the way turns the result into Foreign, so the file is set aside.
        if (found == Found::Unavailable || !Prepare(found)) return damaged ? Opened::Foreign : Opened::No;
        return Opened::Yes;
    }

    // The page bound is maxBytes divided by the page size, at least 8; e.g. the default 256 MiB
    // with 4096-byte pages gives 65,536 pages. Shrink runs before max_page_count is set, since the
    // limit cannot go below the pages in use.
    bool Prepare(Found found) {
        const std::string cacheSize = "PRAGMA cache_size=-" + std::to_string(CacheKiB);
        if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=NORMAL") ||
            !Exec(cacheSize.c_str()))
            return false;
        const int64_t pageSize = Number("PRAGMA page_size");
        if (pageSize <= 0) return false;
        const int64_t pages = std::max<int64_t>(maxBytes / pageSize, 8);
        if (!Shrink(pages)) return false;
        const std::string limit = "PRAGMA max_page_count=" + std::to_string(pages);
        if (!Exec(limit.c_str())) return false;
        if (found == Found::Empty) {
            const std::string create = std::string("BEGIN IMMEDIATE; ") + TableSql + "; " + IndexSql +
                                       "; PRAGMA application_id=" + std::to_string(ApplicationId) +
                                       "; PRAGMA user_version=" + std::to_string(SchemaVersion) + "; COMMIT";
            if (!Exec(create.c_str())) return false;
        }
        return find.Prepare(db,
                            "SELECT size, mtime, ctime, parts, first_crc, first_hi, first_lo, crc, hi, lo, "
                            "seen, seal FROM sums WHERE size=? AND device=? AND inode=?") == SQLITE_OK &&
               store.Prepare(db, "INSERT OR REPLACE INTO sums VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)") ==
                   SQLITE_OK &&
               renew.Prepare(db, "UPDATE sums SET seen=? WHERE size=? AND device=? AND inode=?") == SQLITE_OK;
    }

    // Opens the database, or sets a foreign or damaged one aside and begins
    // a new one in its place.
    void Start() {
        // Only Foreign leads to a set-aside; No leaves the cache unusable and the file in place.
        // damaged is cleared before the second Open so that the new file is judged on its own, and
        // a second failure leaves db null.
        const Opened opened = Open();
        if (opened == Opened::Yes) return;
        Close();
        if (opened == Opened::No || platform::SetCacheFileAside(path) != 0) return;
        damaged = false;
        if (Open() != Opened::Yes) Close();
    }

    // The first lookup opens a read transaction that stays open until EndReading; if BEGIN fails,
    // reading stays false and the next lookup tries again. A renewal is queued only for a hit seen
    // more than SeenRenewal ago: a row seen 2 days ago is renewed, one seen 12 hours ago is not.
    bool Lookup(const TChecksumKey& key, TFileValues& values) {
        if (!reading) reading = Exec("BEGIN");
        sqlite3_stmt* s = find.get();
        sqlite3_bind_int64(s, 1, key.Size);
        sqlite3_bind_int64(s, 2, Signed(key.Device));
        sqlite3_bind_int64(s, 3, Signed(key.Inode));
        const int rc = sqlite3_step(s);
        bool hit = false;
        if (rc == SQLITE_ROW) {
            Row r;
            r.key = TChecksumKey{key.Device, key.Inode, sqlite3_column_int64(s, 0),
                                 sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2)};
            r.parts = sqlite3_column_int64(s, 3);
            r.firstCrc = static_cast<uint32_t>(sqlite3_column_int64(s, 4));
            r.firstStrong = {static_cast<uint64_t>(sqlite3_column_int64(s, 5)),
                             static_cast<uint64_t>(sqlite3_column_int64(s, 6))};
            r.crc = static_cast<uint32_t>(sqlite3_column_int64(s, 7));
            r.strong = {static_cast<uint64_t>(sqlite3_column_int64(s, 8)),
                        static_cast<uint64_t>(sqlite3_column_int64(s, 9))};
            r.seen = sqlite3_column_int64(s, 10);
            // A seal that disagrees marks the whole cache damaged rather than just missing this
            // row.
            if (sqlite3_column_int64(s, 11) != SealOf(r)) {
                damaged = true;
            } else if (r.key.Size == key.Size && r.key.ModifyNs == key.ModifyNs &&
                       r.key.ChangeNs == key.ChangeNs) {
                hit = (r.parts & (PartFirst | PartWhole)) != 0;
                if (r.parts & PartFirst) {
                    values.FirstCrc = r.firstCrc;
                    values.FirstStrong = r.firstStrong;
                    values.FirstRead = true;
                }
                if (r.parts & PartWhole) {
                    values.Crc = r.crc;
                    values.Strong = r.strong;
                    values.Read = true;
                }
                if (hit && now - r.seen > SeenRenewal) renewals.emplace_back(key, now);
            }
        } else if (rc != SQLITE_DONE && Damaged(rc)) {
            damaged = true;
        }
        sqlite3_reset(s);
        return hit;
    }

    // Binds all 14 columns in table order, with the seal computed from this same row; INSERT OR
    // REPLACE overwrites any older row with the same key.
    bool Write(const Row& r) {
        sqlite3_stmt* s = store.get();
        const int64_t fields[] = {Signed(r.key.Device),
                                  Signed(r.key.Inode),
                                  r.key.Size,
                                  r.key.ModifyNs,
                                  r.key.ChangeNs,
                                  r.parts,
                                  r.firstCrc,
                                  Signed(r.firstStrong.High),
                                  Signed(r.firstStrong.Low),
                                  r.crc,
                                  Signed(r.strong.High),
                                  Signed(r.strong.Low),
                                  r.seen,
                                  SealOf(r)};
        for (int i = 0; i < 14; ++i)
            sqlite3_bind_int64(s, i + 1, fields[i]);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (Damaged(rc)) damaged = true;
        return rc == SQLITE_DONE;
    }

    // Stops at the first failed step, leaving Flush to roll back the whole batch.
    bool WriteAll() {
        for (const Row& r : pending)
            if (!Write(r)) return false;
        sqlite3_stmt* s = renew.get();
        for (const auto& [key, seen] : renewals) {
            sqlite3_bind_int64(s, 1, seen);
            sqlite3_bind_int64(s, 2, key.Size);
            sqlite3_bind_int64(s, 3, Signed(key.Device));
            sqlite3_bind_int64(s, 4, Signed(key.Inode));
            const int rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc != SQLITE_DONE) return false;
        }
        return true;
    }

    // A bound lowered since the file grew: the rows seen longest ago go
    // until the rest fit, and the file is rebuilt at its new size (SQLite
    // cannot set a page limit below the pages in use).
    bool Shrink(int64_t pages) {
        for (int round = 0; round < 64; ++round) {
            const int64_t used = Number("PRAGMA page_count") - Number("PRAGMA freelist_count");
            if (used < 0) return false;
            if (Number("PRAGMA page_count") <= pages) return true;
            if (used > pages * 9 / 10 && !MakeRoom()) return false;
            if (!Exec("VACUUM")) return false;
        }
        return false;
    }

    // Ends the shared read transaction so that Flush's BEGIN IMMEDIATE and the destructor's Prune
    // can start their own.
    void EndReading() {
        if (reading) Exec("COMMIT");
        reading = false;
    }

    // Drops the rows seen longest ago: a quarter of them, and at least
    // `atLeast`.
    bool MakeRoom(int64_t atLeast = 0) {
        const int64_t rows = Number("SELECT count(*) FROM sums");
        if (rows <= 0) return false;
        const std::string sql =
            "DELETE FROM sums WHERE (size, device, inode) IN (SELECT size, device, inode FROM sums "
            "ORDER BY seen LIMIT " +
            std::to_string(std::max<int64_t>({1, rows / 4, atLeast})) + ")";
        return Exec(sql.c_str());
    }

    // One transaction for the batch; a full database makes room and tries
    // again; anything else forgets the batch.
    void Flush() {
        // Nothing is written once damage has been seen. Up to four attempts are made, and only
        // SQLITE_FULL retries, after dropping at least as many old rows as are pending. A batch
        // that still fails is lost, not kept for later.
        if (!db || damaged || (pending.empty() && renewals.empty())) return;
        EndReading();
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (!Exec("BEGIN IMMEDIATE")) break;
            if (WriteAll() && Exec("COMMIT")) break;
            // Read before ROLLBACK, whose own result would replace the error code.
            const bool full = (sqlite3_extended_errcode(db) & 0xFF) == SQLITE_FULL;
            Exec("ROLLBACK");
            if (!full || damaged || !MakeRoom(static_cast<int64_t>(pending.size()))) break;
        }
        pending.clear();
        renewals.clear();
    }

    // Runs after the destructor's flush and commit, deleting every row whose seen stamp is older
    // than now minus 90 days.
    void Prune() {
        const std::string sql = "DELETE FROM sums WHERE seen < " + std::to_string(now - KeepUnseen);
        Exec(sql.c_str());
    }
};

ChecksumCache::ChecksumCache(const std::string& path, int64_t maxBytes, int64_t nowNs)
    : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.path = path;
    m.maxBytes = maxBytes;
    // A nowNs of 0 means the wall clock at construction; any other value is used as the clock
    // unchanged.
    m.now = nowNs != 0 ? nowNs : platform::WallClockNs();
    if (!path.empty()) m.Start();
}

// Flushes pending writes, closes the read transaction, prunes, then closes. damaged is copied
// before Close, so the file is set aside only after the connection is gone.
ChecksumCache::~ChecksumCache() {
    Impl& m = *impl_;
    if (m.db && !m.damaged) {
        m.Flush();
        m.EndReading();
        m.Prune();
    }
    const bool damaged = m.damaged;
    m.Close();
    if (damaged) platform::SetCacheFileAside(m.path);
}

bool ChecksumCache::Usable() const {
    return impl_->db && !impl_->damaged;
}

// Looks up into a scratch value; only a hit with the cache still undamaged copies all six fields,
// and a miss leaves the caller's values untouched.
bool ChecksumCache::Recall(const TChecksumKey& key, TFileValues& values) {
    Impl& m = *impl_;
    if (!Usable()) return false;
    TFileValues found;
    const bool hit = m.Lookup(key, found) && !m.damaged;
    if (hit) {
        values.FirstCrc = found.FirstCrc;
        values.FirstStrong = found.FirstStrong;
        values.FirstRead = found.FirstRead;
        values.Crc = found.Crc;
        values.Strong = found.Strong;
        values.Read = found.Read;
    }
    ++(hit ? m.counts.Recalled : m.counts.Missed);
    return hit;
}

void ChecksumCache::Remember(const TChecksumKey& key, const TFileValues& values) {
    Impl& m = *impl_;
    // A change time of 0 or less is treated as none. One within ChangeMargin of now is too recent
    // to trust: with now at 100 s, a change at 99 s is past the 98 s cutoff and is skipped.
    if (!Usable() || key.ChangeNs <= 0 || key.ChangeNs > m.now - ChangeMargin) return;
    if (!values.FirstRead && !values.Read) return;
    Row r;
    r.key = key;
    r.parts = (values.FirstRead ? PartFirst : 0) | (values.Read ? PartWhole : 0);
    if (values.FirstRead) {
        r.firstCrc = values.FirstCrc;
        r.firstStrong = values.FirstStrong;
    }
    if (values.Read) {
        r.crc = values.Crc;
        r.strong = values.Strong;
    }
    r.seen = m.now;
    m.pending.push_back(r);
    ++m.counts.Remembered;
    if (m.pending.size() >= BatchRows) m.Flush();
}

ChecksumCache::TCounts ChecksumCache::Counts() const {
    return impl_->counts;
}

} // namespace quorvel
