#include "platform/FileLinks.h"

#include "platform/FileSteps.h"
#include "platform/SystemCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::platform {
namespace {

using steps::Descriptor;

// A name no user file takes by chance, tried on while taken.
std::string TemporaryName(int n) {
    return ".quorvel-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".link";
}

// The listed file's folder, opened as TListedFile says, and its name, checked
// to lead to exactly the file the search saw. 0 or the errno.
int OpenChecked(const TListedFile& file, Descriptor& folder, std::string& name) {
    steps::SplitPath split = steps::Split(file.Path);
    if (split.Name.empty()) return EISDIR;
    folder.Reset(steps::OpenListedFolder(split.Folder, file.RootLength));
    if (!folder.Valid()) return errno;
    name = std::move(split.Name);
    return steps::CheckExpected(folder.Get(), name, file.Expected);
}

// Whether the entry `name` of `folder` is still the file `status` was taken
// of, not written since. Its change time is no witness here: linking and
// renaming it, as the replacement itself does, move it.
bool StillIs(int folder, const std::string& name, const struct stat& status) {
    struct stat now {};
    if (Calls().StatusAt(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return now.st_dev == status.st_dev && now.st_ino == status.st_ino && now.st_size == status.st_size &&
           now.st_mtim.tv_sec == status.st_mtim.tv_sec && now.st_mtim.tv_nsec == status.st_mtim.tv_nsec;
}

// A clone of the open `source`, dressed as the open marked file `as` (mode,
// owner where allowed, times, extended attributes), under a free temporary
// name in `folder`. It is made unnamed where the file system allows, so a
// process killed meanwhile leaves nothing. 0 or the errno; `made` names it.
int MakeClone(int folder, int source, int as, const struct stat& asStatus, std::string& made) {
    Descriptor copy(Calls().OpenAt(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    const bool unnamed = copy.Valid();
    if (!unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    for (int n = 1; n <= steps::FreeNameLimit && !unnamed && !copy.Valid(); ++n) {
        made = TemporaryName(n);
        copy.Reset(
            Calls().OpenAt(folder, made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!copy.Valid() && errno != EEXIST) {
            made.clear();
            return errno;
        }
    }
    if (!copy.Valid()) {
        made.clear();
        return EEXIST;
    }
    if (Calls().CloneFile(copy.Get(), source) != 0) return errno;
    if (const int error = steps::CopyAttributes(as, copy.Get())) return error;
    if (const int error = steps::CopyOwnerModeTimes(copy.Get(), asStatus)) return error;
    if (!unnamed) return 0;
    for (int n = 1; n <= steps::FreeNameLimit; ++n) {
        made = TemporaryName(n);
        if (Calls().LinkOpenFile(copy.Get(), folder, made.c_str()) == 0) return 0;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    made.clear();
    return error;
}

// A hard or symbolic link under a free temporary name in `folder`.
int MakeLink(int folder, int keptFolder, const std::string& keptName, TLinkKind kind, const std::string& text,
             std::string& made) {
    for (int n = 1; n <= steps::FreeNameLimit; ++n) {
        made = TemporaryName(n);
        const int result = kind == TLinkKind::Hard
                               ? Calls().LinkAt(keptFolder, keptName.c_str(), folder, made.c_str())
                               : Calls().SymbolicLinkAt(text.c_str(), folder, made.c_str());
        if (result == 0) return 0;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    made.clear();
    return error;
}

} // namespace

int ReplaceWithLink(const TListedFile& marked, const TListedFile& kept, TLinkKind kind,
                    const std::string& symbolicText) {
    if (kind == TLinkKind::Symbolic && symbolicText.empty()) return EINVAL;
    Descriptor folder, keptFolder;
    std::string name, keptName;
    if (const int error = OpenChecked(kept, keptFolder, keptName)) return error;
    if (const int error = OpenChecked(marked, folder, name)) return error;
    struct stat markedStatus {};
    if (Calls().StatusAt(folder.Get(), name.c_str(), &markedStatus, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    struct stat keptStatus {};
    if (Calls().StatusAt(keptFolder.Get(), keptName.c_str(), &keptStatus, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    // Already one file: there is nothing to free.
    if (markedStatus.st_dev == keptStatus.st_dev && markedStatus.st_ino == keptStatus.st_ino) return EEXIST;

    std::string made;
    int error = 0;
    if (kind == TLinkKind::Clone) {
        constexpr int Reading = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        const Descriptor source(Calls().OpenAt(keptFolder.Get(), keptName.c_str(), Reading, 0));
        const Descriptor as(Calls().OpenAt(folder.Get(), name.c_str(), Reading, 0));
        struct stat opened {
        }, asOpened{};
        if (!source.Valid() || !as.Valid() || Calls().Status(source.Get(), &opened) != 0 ||
            Calls().Status(as.Get(), &asOpened) != 0)
            error = errno;
        else if (opened.st_dev != keptStatus.st_dev || opened.st_ino != keptStatus.st_ino ||
                 asOpened.st_dev != markedStatus.st_dev || asOpened.st_ino != markedStatus.st_ino)
            error = ESTALE;
        else
            error = MakeClone(folder.Get(), source.Get(), as.Get(), markedStatus, made);
    } else {
        error = MakeLink(folder.Get(), keptFolder.Get(), keptName, kind, symbolicText, made);
        // The kept copy's name must have led to the file that was checked.
        if (error == 0 && kind == TLinkKind::Hard && !StillIs(keptFolder.Get(), keptName, keptStatus))
            error = ESTALE;
    }

    if (error == 0 &&
        Calls().RenameAt(folder.Get(), made.c_str(), folder.Get(), name.c_str(), RENAME_EXCHANGE) != 0)
        error = errno;
    else if (error == 0) {
        // What came out must be the file that was checked; if it is not (it
        // changed, or was swapped, in the meantime) everything goes back.
        const bool same = StillIs(folder.Get(), made, markedStatus);
        if (!same || Calls().UnlinkAt(folder.Get(), made.c_str(), 0) != 0) {
            error = same ? errno : ESTALE;
            if (Calls().RenameAt(folder.Get(), made.c_str(), folder.Get(), name.c_str(), RENAME_EXCHANGE) !=
                0) {
                // The file stays whole under the temporary name: say where.
                return error;
            }
        } else {
            made.clear();
        }
    }
    if (!made.empty()) {
        const int saved = errno;
        Calls().UnlinkAt(folder.Get(), made.c_str(), 0);
        errno = saved;
    }
    return error;
}

int SeparateFromLink(const std::string& linked, const FileIdentity& link, const std::string& kept,
                     const TFileStamp& keptStamp, mode_t mode, int64_t accessNs, int64_t modifyNs,
                     std::string& placed) {
    const steps::SplitPath split = steps::Split(linked);
    if (split.Name.empty()) return EINVAL;
    const Descriptor folder(steps::OpenFolder(split.Folder, O_RDONLY | O_DIRECTORY));
    if (!folder.Valid()) return errno;
    const Descriptor source(
        Calls().OpenAt(AT_FDCWD, kept.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (!source.Valid()) return errno;
    struct stat opened {};
    if (Calls().Status(source.Get(), &opened) != 0) return errno;
    if (!S_ISREG(opened.st_mode) || opened.st_dev != keptStamp.Identity.Device ||
        opened.st_ino != keptStamp.Identity.Inode || opened.st_size != keptStamp.Size ||
        NanosecondsOf(opened.st_mtim) != keptStamp.ModifyNs)
        return ESTALE;

    std::string made;
    Descriptor copy;
    for (int n = 1; n <= steps::FreeNameLimit && !copy.Valid(); ++n) {
        made = TemporaryName(n);
        copy.Reset(Calls().OpenAt(folder.Get(), made.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!copy.Valid() && errno != EEXIST) return errno;
    }
    if (!copy.Valid()) return EEXIST;
    // Whatever fails from here on takes the temporary name with it.
    const auto fail = [&](int error) {
        Calls().UnlinkAt(folder.Get(), made.c_str(), 0);
        return error;
    };
    if (Calls().CloneFile(copy.Get(), source.Get()) != 0) {
        if (const int error = steps::CopyContent(source.Get(), copy.Get(), opened.st_size))
            return fail(error);
    }
    const struct timespec times[2] = {
        {static_cast<time_t>(accessNs / 1000000000), static_cast<long>(accessNs % 1000000000)},
        {static_cast<time_t>(modifyNs / 1000000000), static_cast<long>(modifyNs % 1000000000)}};
    if (Calls().ChangeMode(copy.Get(), mode & 07777) != 0) return fail(errno);
    if (Calls().ChangeTimes(copy.Get(), times) != 0) return fail(errno);
    if (Calls().Sync(copy.Get()) != 0) return fail(errno);

    struct stat there {};
    const bool ours = Calls().StatusAt(folder.Get(), split.Name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                      there.st_dev == link.Device && there.st_ino == link.Inode;
    if (ours) {
        if (Calls().RenameAt(folder.Get(), made.c_str(), folder.Get(), split.Name.c_str(), RENAME_EXCHANGE) !=
            0)
            return fail(errno);
        // What came out must be the link; anything else goes back.
        struct stat out {};
        if (Calls().StatusAt(folder.Get(), made.c_str(), &out, AT_SYMLINK_NOFOLLOW) != 0 ||
            out.st_dev != link.Device || out.st_ino != link.Inode) {
            const int error = ESTALE;
            if (Calls().RenameAt(folder.Get(), made.c_str(), folder.Get(), split.Name.c_str(),
                                 RENAME_EXCHANGE) != 0)
                return error;
            return fail(error);
        }
        Calls().UnlinkAt(folder.Get(), made.c_str(), 0);
        placed = linked;
        return 0;
    }
    for (int n = 1; n <= steps::FreeNameLimit; ++n) {
        const std::string name = steps::FreeName(split.Name, n);
        const int error = steps::RenameNoReplace(folder.Get(), made.c_str(), folder.Get(), name.c_str());
        if (error == 0) {
            placed = split.Folder + name;
            return 0;
        }
        if (error != EEXIST) return fail(error);
    }
    return fail(EEXIST);
}

} // namespace quorvel::platform
