#include "platform/PseudoFileSystems.h"

namespace quorvel::platform {

namespace {

struct PseudoFileSystem {
    std::string_view Name;
    uint64_t Magic; // 0: shares another's (devtmpfs is a tmpfs)
};

// Magic numbers as in linux/magic.h, written out so that the list does not
// depend on the headers' age.
constexpr PseudoFileSystem Known[] = {
    {"proc", 0x9fa0},           {"sysfs", 0x62656572},       {"devtmpfs", 0},
    {"devpts", 0x1cd1},         {"cgroup", 0x27e0eb},        {"cgroup2", 0x63677270},
    {"debugfs", 0x64626720},    {"tracefs", 0x74726163},     {"securityfs", 0x73636673},
    {"pstore", 0x6165676c},     {"bpf", 0xcafe4a11},         {"configfs", 0x62656570},
    {"fusectl", 0x65735543},    {"mqueue", 0x19800202},      {"hugetlbfs", 0x958458f6},
    {"autofs", 0x0187},         {"binfmt_misc", 0x42494e4d}, {"efivarfs", 0xde5e81e4},
    {"rpc_pipefs", 0x67596969}, {"nsfs", 0x6e736673},
};

} // namespace

bool IsKernelPseudoFileSystemName(std::string_view type) {
    for (const PseudoFileSystem& fs : Known)
        if (fs.Name == type) return true;
    return false;
}

bool IsKernelPseudoFileSystemMagic(uint64_t magic) {
    for (const PseudoFileSystem& fs : Known)
        if (fs.Magic != 0 && fs.Magic == magic) return true;
    return false;
}

} // namespace quorvel::platform
