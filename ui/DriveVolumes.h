// The volumes the drive tree offers: every mounted file system a user would
// pick a folder from ("/" first, then by path), each with the picture of its
// kind. Kernel pseudo file systems, snap and loop images are left out.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace quorvel {

// Indexes into the window's drive-tree pictures (ImageList1).
enum TreeImage : int {
    ImageComputer = 0,
    ImageFloppy = 1,
    ImageFixedDisk = 2,
    ImageCdRom = 3,
    ImageRemovable = 4, // also RAM disks and anything unknown
    ImageNetwork = 5,
    ImageFolder = 6,
    ImageOpenFolder = 7,
};

struct TDriveVolume {
    QByteArray MountPath; // native bytes, no trailing separator except "/"
    int Image = ImageFixedDisk;
};

std::vector<TDriveVolume> DriveVolumes();

// The picture of a volume from its file-system type, device and mount place.
int DriveImage(const QByteArray& fileSystemType, const QByteArray& device, const QByteArray& mountPath);

// False for the kernel's own file systems and for snap and loop images.
bool IsUserVolume(const QByteArray& fileSystemType, const QByteArray& device, const QByteArray& mountPath);

} // namespace quorvel
