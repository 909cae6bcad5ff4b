#include "platform/drives.h"

#include <blkid.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "common/text1251.h"
#include "linux/small_file.h"

namespace kestrine::platform {
namespace {

struct DirCloser {
    void operator()(DIR* folder) const { closedir(folder); }
};

constexpr std::size_t kMaxDrives = 16;
constexpr std::size_t kSmallTextLimit = std::size_t{64} * 1024;

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        std::size_t end = line.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

// The kernel writes blanks, tabs, line ends and backslashes of paths as \ooo.
std::string UnescapeOctal(std::string_view text) {
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && octal(text[i + 1]) && octal(text[i + 2]) &&
            octal(text[i + 3])) {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                     (text[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += text[i];
    }
    return out;
}

bool ParseDevice(std::string_view text, unsigned& major, unsigned& minor) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    char* end = nullptr;
    std::string majorText(text.substr(0, colon));
    std::string minorText(text.substr(colon + 1));
    unsigned long a = std::strtoul(majorText.c_str(), &end, 10);
    if (majorText.empty() || *end != '\0' || a > UINT_MAX) return false;
    unsigned long b = std::strtoul(minorText.c_str(), &end, 10);
    if (minorText.empty() || *end != '\0' || b > UINT_MAX) return false;
    major = static_cast<unsigned>(a);
    minor = static_cast<unsigned>(b);
    return true;
}

std::string SysBlockPath(unsigned major, unsigned minor) {
    return "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
}

bool SysFlag(const std::string& path) {
    auto text = ReadSmallFile(path, 64);
    return text && !text->empty() && (*text)[0] == '1';
}

DriveKind KindOf(const DriveInfo& drive, unsigned major, unsigned minor) {
    if (IsNetworkFileSystem(drive.fileSystem)) return DriveKind::Network;
    if (drive.fileSystem == "iso9660" || drive.fileSystem == "udf") return DriveKind::CdRom;
    const std::string block = SysBlockPath(major, minor);
    char resolved[PATH_MAX] = {};
    if (!realpath(block.c_str(), resolved)) return DriveKind::Fixed;
    std::string device = resolved;
    // A partition's flags belong to the disk one folder up.
    std::string disk = device;
    struct stat info {};
    if (stat((device + "/partition").c_str(), &info) == 0) {
        disk = device.substr(0, device.rfind('/'));
    }
    if (SysFlag(disk + "/removable") || device.find("/usb") != std::string::npos) {
        return DriveKind::Removable;
    }
    return DriveKind::Fixed;
}

// The udev links in /dev/disk/by-<what>/ whose device is (major, minor).
std::string UdevName(const char* folderPath, unsigned major, unsigned minor) {
    std::unique_ptr<DIR, DirCloser> folder(opendir(folderPath));
    if (!folder) return "";
    const dev_t wanted = makedev(major, minor);
    while (const dirent* entry = readdir(folder.get())) {
        if (entry->d_name[0] == '.') continue;
        struct stat info {};
        std::string link = std::string(folderPath) + "/" + entry->d_name;
        if (stat(link.c_str(), &info) == 0 && S_ISBLK(info.st_mode) && info.st_rdev == wanted) {
            return UnescapeUdevName(entry->d_name);
        }
    }
    return "";
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool FoldsCase(std::string_view fsType) {
    for (std::string_view folding : {"vfat", "msdos", "fat", "exfat", "ntfs", "ntfs3"}) {
        if (fsType == folding) return true;
    }
    return false;
}

std::string FileSystemTypeOf(const std::vector<MountEntry>& mounts, std::string_view absoluteName) {
    std::string type;
    std::size_t longest = 0;
    for (const MountEntry& mount : mounts) {
        std::string_view point = mount.mountPoint;
        while (point.size() > 1 && point.back() == '/') point.remove_suffix(1);
        const bool holds =
            point == "/" ||
            (absoluteName.substr(0, point.size()) == point &&
             (absoluteName.size() == point.size() || absoluteName[point.size()] == '/'));
        // A later mount on the same point hides the earlier one.
        if (holds && point.size() >= longest) {
            longest = point.size();
            type = mount.fsType;
        }
    }
    return type;
}

std::vector<MountEntry> CurrentMounts() {
    auto text = ReadSmallFile("/proc/self/mountinfo", std::size_t{4} << 20);
    return text ? ParseMountInfo(*text) : std::vector<MountEntry>{};
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        auto fields = Fields(line);
        auto dash = std::find(fields.begin(), fields.end(), "-");
        // id, parent, device, root, mount point, options, optional fields, "-", type, source
        if (fields.size() < 6 || dash == fields.end() || dash - fields.begin() < 6 ||
            fields.end() - dash < 3) {
            continue;
        }
        MountEntry mount;
        if (!ParseDevice(fields[2], mount.major, mount.minor)) continue;
        mount.root = UnescapeOctal(fields[3]);
        mount.mountPoint = UnescapeOctal(fields[4]);
        mount.fsType = UnescapeOctal(dash[1]);
        mount.source = UnescapeOctal(dash[2]);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

std::vector<std::string> ParseNodevFileSystems(std::string_view text) {
    std::vector<std::string> types;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        auto fields = Fields(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // "nodev<TAB>proc" or "<TAB>ext4"
        if (fields.size() == 2 && fields[0] == "nodev") types.emplace_back(fields[1]);
    }
    return types;
}

bool IsNetworkFileSystem(std::string_view fsType) {
    static constexpr std::string_view kNetwork[] = {
        "nfs",   "nfs4",        "cifs",           "smb3",   "smbfs",      "ncpfs",
        "afs",   "ceph",        "glusterfs",      "9p",     "fuse.sshfs", "fuse.davfs",
        "davfs", "fuse.rclone", "fuse.glusterfs", "lustre", "gfs2",       "ocfs2",
    };
    return std::find(std::begin(kNetwork), std::end(kNetwork), fsType) != std::end(kNetwork);
}

std::vector<MountEntry> SelectDriveMounts(const std::vector<MountEntry>& mounts,
                                          const std::vector<std::string>& nodevTypes,
                                          const std::function<bool(const std::string&)>& isFolder,
                                          std::size_t limit) {
    auto isDrive = [&](const MountEntry& mount) {
        if (mount.fsType == "squashfs") return false;
        if (IsNetworkFileSystem(mount.fsType)) return true;
        return std::find(nodevTypes.begin(), nodevTypes.end(), mount.fsType) == nodevTypes.end();
    };
    std::vector<MountEntry> drives;
    for (const MountEntry& mount : mounts) {
        if (!isDrive(mount) || !isFolder(mount.mountPoint)) continue;
        auto same = std::find_if(drives.begin(), drives.end(), [&](const MountEntry& d) {
            return d.major == mount.major && d.minor == mount.minor;
        });
        if (same == drives.end()) {
            drives.push_back(mount);
        } else if (same->root != "/" && mount.root == "/") {
            *same = mount;
        }
    }
    if (drives.size() > limit) drives.resize(limit);
    return drives;
}

std::string DriveDisplayName(const DriveInfo& drive) {
    if (drive.label.empty()) return drive.mountPoint;
    return drive.label + " (" + drive.mountPoint + ")";
}

std::string UnescapeUdevName(std::string_view name) {
    std::string out;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hex(name[i + 2]) >= 0 &&
            hex(name[i + 3]) >= 0) {
            out += static_cast<char>(hex(name[i + 2]) * 16 + hex(name[i + 3]));
            i += 3;
            continue;
        }
        out += name[i];
    }
    return out;
}

VolumeId ReadVolumeId(const std::string& device) {
    VolumeId id;
    if (device.empty() || device.front() != '/') return id;
    blkid_probe probe = blkid_new_probe_from_filename(device.c_str());
    if (!probe) return id;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID);
    if (blkid_do_safeprobe(probe) == 0) {
        const char* value = nullptr;
        if (blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value) id.uuid = value;
        if (blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 && value) {
            id.label = value;
        }
    }
    blkid_free_probe(probe);
    return id;
}

std::vector<DriveInfo> ListDrives() {
    auto mountText = ReadSmallFile("/proc/self/mountinfo", std::size_t{4} << 20);
    if (!mountText) return {};
    auto fsText = ReadSmallFile("/proc/filesystems", kSmallTextLimit);
    const auto mounts =
        SelectDriveMounts(ParseMountInfo(*mountText), ParseNodevFileSystems(fsText.value_or("")),
                          IsFolder, kMaxDrives);
    std::vector<DriveInfo> drives;
    for (const MountEntry& mount : mounts) {
        DriveInfo drive;
        drive.mountPoint = mount.mountPoint;
        drive.device = mount.source;
        drive.fileSystem = mount.fsType;
        drive.kind = KindOf(drive, mount.major, mount.minor);
        if (drive.kind != DriveKind::Network) {
            drive.uuid = UdevName("/dev/disk/by-uuid", mount.major, mount.minor);
            drive.label = UdevName("/dev/disk/by-label", mount.major, mount.minor);
            if (drive.uuid.empty() || drive.label.empty()) {
                VolumeId id = ReadVolumeId(mount.source);
                if (drive.uuid.empty()) drive.uuid = std::move(id.uuid);
                if (drive.label.empty()) drive.label = std::move(id.label);
            }
        }
        // A network file system can hang a statvfs() when its server is gone.
        if (drive.kind == DriveKind::Fixed || drive.kind == DriveKind::CdRom) {
            struct statvfs sizes {};
            if (statvfs(drive.mountPoint.c_str(), &sizes) == 0) {
                drive.totalBytes = static_cast<std::uint64_t>(sizes.f_blocks) * sizes.f_frsize;
                drive.freeBytes = static_cast<std::uint64_t>(sizes.f_bavail) * sizes.f_frsize;
            }
        }
        drives.push_back(std::move(drive));
    }
    return drives;
}

}  // namespace kestrine::platform
