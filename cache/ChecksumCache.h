// Checksums remembered between searches, in an SQLite database the user
// asked for (off unless chosen): one row per file and size, keyed by size,
// device and inode (the size first, so that a search, which reads by size,
// finds and adds its rows side by side), holding both times the file was
// read at and the values the search computed. A row answers only a key
// equal in every field.
//
// Never a wrong group: a database that is not ours (another application id,
// version or schema) or that SQLite or a row's seal finds damaged is set
// aside under another name and a new one is begun, never read from; a file
// whose change time is not safely in the past when the cache opens is not
// remembered, since a write within the same clock tick after the walk's look
// would leave its key unchanged. A file system that reports no change time
// gets nothing remembered.
//
// Bounds: rows not seen for 90 days are dropped as the cache closes; the
// database file never grows beyond its bound (SQLite's page limit), the rows
// seen longest ago making room. Writes are batched, a thousand rows to a
// transaction, in write-ahead-log mode (measured faster here than a rollback
// journal, which syncs at every commit).
//
// Errors: any fault (no folder, a failed open, a full or busy database)
// degrades to "not remembered"; nothing here throws or ends a search.
//
// Threading: one thread at a time (the search's). (A writer thread of its
// own was measured: no faster on two cores, and more memory.)
#pragma once

#include "engine/ChecksumMemory.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quorvel {

inline constexpr int64_t DefaultChecksumCacheBytes = int64_t{256} << 20;
inline constexpr const char* ChecksumCacheName = "checksums.sqlite";

// The database's place in the user's cache folder; empty when there is none
// (`create` makes the folder).
std::string ChecksumCachePath(bool create);

class ChecksumCache : public ChecksumMemory {
  public:
    // Opens or begins the database at `path`; `now` is the clock the rows
    // are stamped with and the change times are judged by.
    explicit ChecksumCache(const std::string& path, int64_t maxBytes = DefaultChecksumCacheBytes,
                           int64_t nowNs = 0);
    // Writes what is pending, drops rows unseen for 90 days, and closes.
    ~ChecksumCache() override;
    ChecksumCache(const ChecksumCache&) = delete;
    ChecksumCache& operator=(const ChecksumCache&) = delete;

    // False when there is no cache to use (it then remembers nothing).
    bool Usable() const;

    bool Recall(const TChecksumKey& key, TFileValues& values) override;
    void Remember(const TChecksumKey& key, const TFileValues& values) override;

    // Hits and misses of Recall, rows given to Remember and kept.
    struct TCounts {
        int64_t Recalled = 0;
        int64_t Missed = 0;
        int64_t Remembered = 0;
    };
    TCounts Counts() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Removes the database and its journals: 0, or the errno.
int ClearChecksumCache(const std::string& path);

} // namespace quorvel
