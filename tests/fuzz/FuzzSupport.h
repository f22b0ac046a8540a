// What the fuzz targets share: a broken property ends the run like a crash,
// so libFuzzer keeps the input; a private folder for targets that go through
// real files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);            \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace quorvel::fuzz {

// Made at the first use, on a memory file system where there is one (every
// settings file replacement is flushed to the disk), removed at exit.
inline const std::string& ScratchFolder() {
    struct Folder {
        std::string path;
        Folder() {
            const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                                   ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path();
            path = (base / "quorvel-fuzz-XXXXXX").string();
            if (!::mkdtemp(path.data())) std::abort();
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

} // namespace quorvel::fuzz
