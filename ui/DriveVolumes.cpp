/*
 * Lists the mounted volumes, keeps those a user would pick a folder from, gives each a picture
 * index and sorts them. DriveVolumes drives the flow: each valid, ready volume from Qt's mount
 * table must pass IsUserVolume and be an existing folder, is dropped if its mount path is already
 * listed, and takes its picture from DriveImage. IsOneOf and IsUnder are the byte-string tests
 * both rely on. Mount paths are compared as native bytes encoded from Qt's root path.
 */
#include "ui/DriveVolumes.h"

#include "platform/FileSystem.h"
#include "platform/PseudoFileSystems.h"

#include <QFile>
#include <QStorageInfo>
#include <algorithm>

namespace quorvel {
namespace {

bool IsOneOf(const QByteArray& value, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* item) { return value == item; });
}

// Matches the folder itself or a path below it, so "/sys" matches "/sys/fs" but not "/system".
bool IsUnder(const QByteArray& path, const char* folder) {
    const QByteArray f(folder);
    return path == f || path.startsWith(f + '/');
}

} // namespace

bool IsUserVolume(const QByteArray& fileSystemType, const QByteArray& device, const QByteArray& mountPath) {
    if (platform::IsKernelPseudoFileSystemName(
            std::string_view(fileSystemType.constData(), static_cast<size_t>(fileSystemType.size()))))
        return false;
    // Snap and other squashfs images are packages, not places a user keeps files.
    if (fileSystemType == "squashfs") return false;
    // Loop devices and anything at or under /snap are left out whatever their type.
    if (device.startsWith("/dev/loop") || IsUnder(mountPath, "/snap")) return false;
    if (mountPath == "/") return true;
    // The system's own mounts hold nothing a user searches for duplicates.
    if (IsUnder(mountPath, "/proc") || IsUnder(mountPath, "/sys") || IsUnder(mountPath, "/dev")) return false;
    // Under /run only removable media survive: "/run/media/usb" is kept, "/run/user/1000" is not.
    if (IsUnder(mountPath, "/run") && !IsUnder(mountPath, "/run/media")) return false;
    return true;
}

int DriveImage(const QByteArray& fileSystemType, const QByteArray& device, const QByteArray& mountPath) {
    // The first test that matches wins, so /dev/sr0 is a CD whatever its type, and tmpfs shows as
    // removable before the mount path is looked at.
    if (device.startsWith("/dev/fd")) return ImageFloppy;
    if (IsOneOf(fileSystemType, {"iso9660", "udf"}) || device.startsWith("/dev/sr")) return ImageCdRom;
    if (IsOneOf(fileSystemType, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p", "afs",
                                 "ncpfs", "davfs", "fuse.davfs", "glusterfs", "ceph"}))
        return ImageNetwork;
    if (IsOneOf(fileSystemType, {"tmpfs", "ramfs"})) return ImageRemovable;
    if (IsUnder(mountPath, "/media") || IsUnder(mountPath, "/run/media") || IsUnder(mountPath, "/mnt"))
        return ImageRemovable;
    return ImageFixedDisk;
}

std::vector<TDriveVolume> DriveVolumes() {
    std::vector<TDriveVolume> volumes;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        if (!info.isValid() || !info.isReady()) continue;
        const QByteArray type = info.fileSystemType();
        const QByteArray device = info.device();
        const QByteArray mount = QFile::encodeName(info.rootPath());
        // Containers bind-mount single files (/etc/hosts): those are no folders.
        if (!IsUserVolume(type, device, mount) || !platform::FolderExists(mount.toStdString())) continue;
        // A mount path listed twice keeps only its first entry and that entry's picture.
        const bool seen = std::any_of(volumes.begin(), volumes.end(),
                                      [&](const TDriveVolume& v) { return v.MountPath == mount; });
        if (!seen) volumes.push_back({mount, DriveImage(type, device, mount)});
    }
    // Without a mount table (no /proc in a chroot) the root is still there to pick from.
    const bool hasRoot =
        std::any_of(volumes.begin(), volumes.end(), [](const TDriveVolume& v) { return v.MountPath == "/"; });
    // Fixed disk is assumed here, since no type or device is known for the root.
    if (!hasRoot && platform::FolderExists("/")) volumes.push_back({QByteArrayLiteral("/"), ImageFixedDisk});
    // "/" sorts before everything, the rest by byte order, e.g. "/", "/home", "/media/x".
    std::sort(volumes.begin(), volumes.end(), [](const TDriveVolume& a, const TDriveVolume& b) {
        if ((a.MountPath == "/") != (b.MountPath == "/")) return a.MountPath == "/";
        return a.MountPath < b.MountPath;
    });
    return volumes;
}

} // namespace quorvel
