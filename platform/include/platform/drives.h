// The drives of this computer: the mounted real file systems, local or network,
// with what the statistics page shows of each.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine::platform {

// One line of /proc/self/mountinfo.
struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;        // the folder of the file system mounted there ("/" for all of it)
    std::string mountPoint;  // octal escapes undone
    std::string fsType;
    std::string source;
};
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// File-system types /proc/filesystems marks "nodev" (proc, tmpfs, overlay, ...).
std::vector<std::string> ParseNodevFileSystems(std::string_view text);

bool IsNetworkFileSystem(std::string_view fsType);

// Whether names on a file system of this type compare without letter case (vfat, exfat,
// ntfs and the like); every other one tells names apart byte for byte.
bool FoldsCase(std::string_view fsType);
// The type of the file system an absolute name lies on: the last mount whose mount point
// holds it; "" when none does.
std::string FileSystemTypeOf(const std::vector<MountEntry>& mounts, std::string_view absoluteName);
// The mounts of this process, read once per call.
std::vector<MountEntry> CurrentMounts();

// The mounts that count as drives, in mount order, at most `limit`: a device
// file system (or a network one) once per device, the mount of its whole root
// preferred over bind mounts of parts of it; package images (squashfs) and
// mounts on anything but a folder are left out.
std::vector<MountEntry> SelectDriveMounts(const std::vector<MountEntry>& mounts,
                                          const std::vector<std::string>& nodevTypes,
                                          const std::function<bool(const std::string&)>& isFolder,
                                          std::size_t limit);

enum class DriveKind { Fixed, Removable, CdRom, Network };

struct DriveInfo {
    std::string mountPoint;
    std::string device;      // the mount's source
    std::string fileSystem;  // its type as mounted ("ext4", "vfat", "nfs4", ...)
    std::string label;       // empty when unknown
    std::string uuid;        // empty when unreadable
    DriveKind kind = DriveKind::Fixed;
    // Only read for fixed and optical drives, as the page shows them.
    std::optional<std::uint64_t> totalBytes;
    std::optional<std::uint64_t> freeBytes;  // what this user may still use
};

// "LABEL (mount point)", or the mount point alone without a label.
std::string DriveDisplayName(const DriveInfo& drive);

// The first 16 drives of this system.
std::vector<DriveInfo> ListDrives();

// The label and UUID a file system's superblock holds, read from a device (or
// an image file) this user may read; empty texts where there are none.
struct VolumeId {
    std::string label;
    std::string uuid;
};
VolumeId ReadVolumeId(const std::string& device);

// Undoes udev's \xHH escapes of /dev/disk/by-label names.
std::string UnescapeUdevName(std::string_view name);

}  // namespace kestrine::platform
