// MoveToTrash after the freedesktop.org Trash specification, so that other
// trash tools list the file and restore it to its place.
//
// Which trash: a file renames only within its own mount, so the home trash
// ($XDG_DATA_HOME/Trash) takes files of its file system, and any other file
// goes to the trash at the top folder of its mount: $topdir/.Trash/$uid when
// the administrator made $topdir/.Trash a sticky real folder, else
// $topdir/.Trash-$uid. A shared top folder is writable by others, so there
// nothing is trusted that is a link or belongs to someone else.
//
// How: the .trashinfo is created exclusively first (it reserves the name; a
// taken name moves on to the next free one), then the file is renamed into
// files/ under the same name without overwrite. When the rename fails, the
// .trashinfo goes again and the file stays where it was: a file that no trash
// can take is never deleted instead.
#include "platform/FileActions.h"
#include "platform/FileSteps.h"
#include "platform/PercentEncoding.h"
#include "platform/TrashFolders.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::platform {

using steps::Descriptor;
using steps::OpenFolder;
using steps::Split;
using steps::SplitPath;

namespace {

constexpr char InfoSuffix[] = ".trashinfo";
constexpr size_t InfoSuffixLength = sizeof InfoSuffix - 1;

// The trash chosen for a file: its folder (holding files/ and info/) and the
// top folder that `Path` is relative to (empty: `Path` is absolute).
struct TrashPlace {
    std::string Folder;
    std::string TopFolder;
};

// The parent folder's path of an absolute path ("/" for "/a").
std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The device of `path`, or of its nearest existing ancestor when it does not
// exist yet. false when none can be examined.
bool DeviceOfNearest(std::string path, dev_t& device) {
    for (;;) {
        struct stat status {};
        if (Calls().StatusAt(AT_FDCWD, path.c_str(), &status, 0) == 0) {
            device = status.st_dev;
            return true;
        }
        if ((errno != ENOENT && errno != ENOTDIR) || path == "/") return false;
        path = ParentOf(path);
    }
}

// Opens the folder `name` in `parent`, creating it (0700) when missing. When
// `strict`, a link is refused and the folder must belong to the user.
// The descriptor, or -1 with errno set.
int OpenTrashFolder(int parent, const char* name, bool strict) {
    if (Calls().MakeFolderAt(parent, name, 0700) != 0 && errno != EEXIST) return -1;
    Descriptor folder(
        Calls().OpenAt(parent, name, O_PATH | O_DIRECTORY | O_CLOEXEC | (strict ? O_NOFOLLOW : 0), 0));
    if (!folder.Valid()) return -1;
    if (strict) {
        struct stat status {};
        if (Calls().Status(folder.Get(), &status) != 0) return -1;
        if (status.st_uid != ::getuid()) {
            errno = EPERM;
            return -1;
        }
    }
    return folder.Release();
}

// Makes sure `trash` (opened as `folder`) holds files/ and info/.
int PrepareTrash(int folder, bool strict) {
    for (const char* sub : {"files", "info"}) {
        const Descriptor opened(OpenTrashFolder(folder, sub, strict));
        if (!opened.Valid()) return errno;
    }
    return 0;
}

// The top folder of the mount that holds the folder `path` (canonical): the
// last ancestor on the same device and, where the kernel tells, the same
// mount, so a bind mount counts as its own volume.
std::string TopFolderOf(const std::string& path, dev_t device) {
    uint64_t mount = 0;
    const bool mountKnown = Calls().MountAt(AT_FDCWD, path.c_str(), &mount) == 0;
    std::string top = path;
    while (top != "/") {
        const std::string parent = ParentOf(top);
        struct stat status {};
        if (Calls().StatusAt(AT_FDCWD, parent.c_str(), &status, 0) != 0 || status.st_dev != device) break;
        uint64_t parentMount = 0;
        if (mountKnown && Calls().MountAt(AT_FDCWD, parent.c_str(), &parentMount) == 0 &&
            parentMount != mount)
            break;
        top = parent;
    }
    return top;
}

// The trash of the volume whose top folder is `top`.
int FindVolumeTrash(const std::string& top, TrashPlace& place) {
    const Descriptor topFolder(OpenFolder(top));
    if (!topFolder.Valid()) return errno;
    const std::string uid = std::to_string(::getuid());

    struct stat shared {};
    if (Calls().StatusAt(topFolder.Get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) != 0) {
        const Descriptor sharedFolder(
            Calls().OpenAt(topFolder.Get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
        if (sharedFolder.Valid()) {
            const Descriptor own(OpenTrashFolder(sharedFolder.Get(), uid.c_str(), true));
            if (own.Valid() && PrepareTrash(own.Get(), true) == 0) {
                place = {top + (top == "/" ? "" : "/") + ".Trash/" + uid, top};
                return 0;
            }
        }
    }
    const std::string name = ".Trash-" + uid;
    const Descriptor own(OpenTrashFolder(topFolder.Get(), name.c_str(), true));
    if (!own.Valid()) return errno;
    if (const int error = PrepareTrash(own.Get(), true)) return error;
    place = {top + (top == "/" ? "" : "/") + name, top};
    return 0;
}

int FindHomeTrash(TrashPlace& place) {
    const std::string data = DataHome();
    if (data.empty()) return ENOENT;
    const std::string trash = data + "/Trash";
    if (const int error = steps::MakeFolders(trash)) return error;
    const Descriptor folder(OpenFolder(trash));
    if (!folder.Valid()) return errno;
    if (const int error = PrepareTrash(folder.Get(), false)) return error;
    place = {trash, std::string()};
    return 0;
}

// The name in the trash: the file's own name, or its `n`th free name, cut
// (at a character boundary, keeping a short extension) so that the
// .trashinfo name fits the file system's limit.
std::string TrashName(const std::string& name, int n) {
    constexpr size_t Limit = NAME_MAX - InfoSuffixLength;
    std::string full = steps::FreeName(name, n);
    if (full.size() <= Limit) return full;
    const TNameParts parts = SplitExtension(name);
    std::string tail = n > 1 ? " (" + std::to_string(n) + ")" : std::string();
    std::string_view stem = parts.Stem;
    if (parts.Extension.size() <= 16)
        tail += parts.Extension;
    else
        stem = name;
    size_t keep = Limit - tail.size();
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80)
        --keep;
    return std::string(stem.substr(0, keep)) + tail;
}

std::string InfoText(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    char date[32] = "";
    if (::localtime_r(&now, &local)) std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // RFC 2396 escaping, the separators kept.
    return "[Trash Info]\nPath=" + PercentEncoded(path, "/-_.!~*'()") + "\nDeletionDate=" + date + "\n";
}

// Writes the .trashinfo `infoName` exclusively. 0, EEXIST when the name is
// taken, or the errno (nothing is left behind then).
int WriteInfo(int infoFolder, const std::string& infoName, const std::string& text) {
    const int fd = Calls().OpenAt(infoFolder, infoName.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int error = steps::WriteAll(fd, text.data(), text.size());
    if (Calls().Close(fd) != 0 && error == 0) error = errno;
    if (error != 0) Calls().UnlinkAt(infoFolder, infoName.c_str(), 0);
    return error;
}

// A file on its way to a trash: the entry `Name` of `Folder`, whose
// canonical absolute path is `Original`.
struct TTrashFile {
    int Folder;
    const std::string& Name;
    const std::string& Original;
    const TFileStamp* Expected;
};

// Moves the file into the trash `place`. A failure of the trash itself (its
// folders, its .trashinfo) names the trash in `failure`.
int TrashInto(const TrashPlace& place, const TTrashFile& file, FreeNameMemo* memo, TTrashFailure* failure,
              std::string* placed) {
    const auto trashFault = [&](int error) {
        if (failure) failure->TrashFolder = place.Folder;
        return error;
    };
    const Descriptor trash(OpenFolder(place.Folder));
    if (!trash.Valid()) return trashFault(errno);
    const Descriptor files(Calls().OpenAt(trash.Get(), "files", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    if (!files.Valid()) return trashFault(errno);
    const Descriptor info(Calls().OpenAt(trash.Get(), "info", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    if (!info.Valid()) return trashFault(errno);
    struct stat filesStatus {};
    if (Calls().Status(files.Get(), &filesStatus) != 0) return trashFault(errno);
    const FileIdentity filesIdentity{static_cast<uint64_t>(filesStatus.st_dev),
                                     static_cast<uint64_t>(filesStatus.st_ino)};

    std::string path = file.Original;
    if (!place.TopFolder.empty())
        path = place.TopFolder == "/" ? file.Original.substr(1)
                                      : file.Original.substr(place.TopFolder.size() + 1);
    const std::string text = InfoText(path);

    if (const int error = steps::CheckExpected(file.Folder, file.Name, file.Expected)) return error;
    for (int n = memo ? memo->FirstToTry(filesIdentity, file.Name) : 1; n <= steps::FreeNameLimit; ++n) {
        const std::string trashName = TrashName(file.Name, n);
        const std::string infoName = trashName + InfoSuffix;
        const int written = WriteInfo(info.Get(), infoName, text);
        if (written == EEXIST) continue;
        if (written != 0) return trashFault(written);
        const int error =
            steps::RenameNoReplace(file.Folder, file.Name.c_str(), files.Get(), trashName.c_str());
        if (error != EEXIST) {
            if (error != 0)
                Calls().UnlinkAt(info.Get(), infoName.c_str(), 0);
            else if (memo)
                memo->Taken(filesIdentity, file.Name, n);
            if (error == 0 && placed) *placed = place.Folder + "/files/" + trashName;
            return error;
        }
        // files/ holds a leftover of that name without its .trashinfo.
        Calls().UnlinkAt(info.Get(), infoName.c_str(), 0);
    }
    return EEXIST;
}

} // namespace

std::string TrashInfoOf(const std::string& trashedPath) {
    const SplitPath split = Split(trashedPath);
    std::string info = split.Folder;
    // ".../files/" -> ".../info/"
    if (info.size() >= 6) info.resize(info.size() - 6);
    return info + "info/" + split.Name + InfoSuffix;
}

int MoveToTrash(const TListedFile& file, FreeNameMemo* memo, TTrashFailure* failure, std::string* placed) {
    const SplitPath split = Split(file.Path);
    if (split.Name.empty() || split.Name == "." || split.Name == "..") return EINVAL;
    const Descriptor folder(steps::OpenListedFolder(split.Folder, file.RootLength));
    if (!folder.Valid()) return errno;
    struct stat status {};
    if (Calls().StatusAt(folder.Get(), split.Name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;

    // The folder as it was reached, not as its text resolves now.
    const std::string canonical = steps::PathOfFolder(folder.Get());
    if (canonical.empty()) return errno;
    const std::string original = (canonical == "/" ? "" : canonical) + "/" + split.Name;
    if (InsideTrashFiles(original)) return kAlreadyInTrash;

    const TTrashFile trashed{folder.Get(), split.Name, original, file.Expected};
    TrashPlace place;
    int error = 0;
    dev_t homeDevice = 0;
    const std::string data = DataHome();
    if (!data.empty() && DeviceOfNearest(data + "/Trash", homeDevice) && homeDevice == status.st_dev) {
        error = FindHomeTrash(place);
        if (error == 0)
            error = TrashInto(place, trashed, memo, failure, placed);
        else if (failure)
            failure->TrashFolder = data + "/Trash";
        // The same device seen through another mount (a bind mount) cannot
        // take a rename: that mount's own trash can.
        if (error != EXDEV) return error;
        if (failure) failure->TrashFolder.clear();
    }
    const std::string top = TopFolderOf(canonical, status.st_dev);
    error = FindVolumeTrash(top, place);
    if (error != 0) {
        if (failure)
            failure->TrashFolder = top + (top == "/" ? "" : "/") + ".Trash-" + std::to_string(::getuid());
        return error;
    }
    return TrashInto(place, trashed, memo, failure, placed);
}

} // namespace quorvel::platform
