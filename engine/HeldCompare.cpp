#include "engine/HeldCompare.h"

#include "engine/Crc32.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quorvel {

// Groups held contents into classes of identical bytes. Read files are keyed by CRC-32 and index,
// then sorted, and each equal-CRC bucket is walked in index order. A file joins the first earlier
// class leader whose bytes match by memcmp, or else leads a new class, so the lowest index of a
// content numbers its class.
std::vector<int32_t> HeldClasses(const unsigned char* held, size_t size, const std::vector<bool>& read) {
    const size_t count = read.size();
    std::vector<std::pair<uint32_t, size_t>> keys;
    for (size_t i = 0; i < count; ++i)
        if (read[i]) keys.emplace_back(Crc32Of(held + i * size, size), i);
    std::sort(keys.begin(), keys.end());
    std::vector<size_t> label(count, 0); // first file of the same content + 1
    std::vector<int32_t> members(count, 0);
    for (size_t a = 0; a < keys.size();) {
        size_t b = a;
        while (b + 1 < keys.size() && keys[b + 1].first == keys[a].first)
            ++b;
        for (size_t k = a; k <= b; ++k) {
            const size_t i = keys[k].second;
            // Only leaders (label j + 1) are compared, so there is one memcmp per distinct content
            // in the bucket. For example, identical files 0, 2 and 5 all get label 1.
            for (size_t m = a; m < k && label[i] == 0; ++m) {
                const size_t j = keys[m].second;
                if (label[j] == j + 1 && std::memcmp(held + j * size, held + i * size, size) == 0)
                    label[i] = j + 1;
            }
            if (label[i] == 0) label[i] = i + 1;
            ++members[label[i] - 1];
        }
        a = b + 1;
    }
    std::vector<int32_t> classes(count, 0);
    for (size_t i = 0; i < count; ++i)
        if (read[i] && members[label[i] - 1] > 1) classes[i] = static_cast<int32_t>(label[i]);
    return classes;
}

} // namespace quorvel
