#include "platform/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "../common_store/test_support.h"

namespace kestrine::platform {
namespace {

// Lines starting with "nodev" name file systems without a block device; the others start with a
// tab. Network file systems are nodev too, so that mark alone cannot rule a mount out.
const char* const kFileSystems =
    "nodev\tsysfs\nnodev\ttmpfs\nnodev\tproc\nnodev\toverlay\n\text4\n\tvfat\n\tsquashfs\n"
    "\tiso9660\nnodev\tnfs4\nnodev\tcifs\n";

std::vector<std::string> MountPoints(const std::vector<MountEntry>& mounts) {
    std::vector<std::string> points;
    points.reserve(mounts.size());
    for (const auto& m : mounts) points.push_back(m.mountPoint);
    return points;
}

TEST(Drives, MountInfoLines) {
    // Three of the five lines survive: "bad line" lacks the fields, and "x:1" has no numeric major
    // number. \040 is the octal escape for a space in a mount point.
    const auto mounts = ParseMountInfo(
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 254:0 / / rw,relatime shared:1 master:2 - ext4 /dev/vda rw,discard\n"
        "40 28 8:17 / /media/u/My\\040Stick rw - vfat /dev/sdb1 rw\n"
        "bad line\n"
        "41 28 x:1 / /y rw - ext4 /dev/y rw\n");
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[1].major, 254u);
    EXPECT_EQ(mounts[1].minor, 0u);
    EXPECT_EQ(mounts[1].root, "/");
    EXPECT_EQ(mounts[1].fsType, "ext4");  // optional fields before "-" are skipped
    EXPECT_EQ(mounts[1].source, "/dev/vda");
    EXPECT_EQ(mounts[2].mountPoint, "/media/u/My Stick");
    EXPECT_EQ(ParseNodevFileSystems(kFileSystems),
              (std::vector<std::string>{"sysfs", "tmpfs", "proc", "overlay", "nfs4", "cifs"}));
}

TEST(Drives, RealFileSystemsOncePerDevice) {
    // /proc and the overlay root are nodev, /etc/hosts is no folder and squashfs is left out by
    // type. /data and /data2 share device 254:0, so the first usable one stays; the rejected
    // /etc/hosts does not use up that device.
    const auto mounts = ParseMountInfo(
        "1 0 0:21 / /proc rw - proc proc rw\n"
        "2 0 0:30 / / rw - overlay overlay rw\n"
        "3 2 254:0 /containers/x/hosts /etc/hosts rw - ext4 /dev/vda rw\n"
        "4 2 254:0 / /data rw - ext4 /dev/vda rw\n"
        "5 2 254:0 /sub /data2 rw - ext4 /dev/vda rw\n"
        "6 2 7:3 / /snap/core/1 ro - squashfs /dev/loop3 ro\n"
        "7 2 0:55 / /net/share rw - nfs4 server:/export rw\n"
        "8 2 0:56 / /net/win rw - cifs //pc/c rw\n"
        "9 2 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
        "10 2 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n");
    auto isFolder = [](const std::string& path) { return path != "/etc/hosts"; };
    const auto drives =
        SelectDriveMounts(mounts, ParseNodevFileSystems(kFileSystems), isFolder, 16);
    EXPECT_EQ(MountPoints(drives), (std::vector<std::string>{"/data", "/net/share", "/net/win",
                                                             "/boot/efi", "/media/cd"}));
    EXPECT_TRUE(IsNetworkFileSystem("nfs4"));
    EXPECT_FALSE(IsNetworkFileSystem("ext4"));
}

TEST(Drives, AtMostSixteen) {
    std::string text;
    // Each mount has its own minor number, so none is dropped as a duplicate and only the limit
    // cuts the list, after d15.
    for (int i = 0; i < 20; ++i) {
        text += std::to_string(i + 10) + " 1 8:" + std::to_string(i) + " / /mnt/d" +
                std::to_string(i) + " rw - ext4 /dev/sd" + std::to_string(i) + " rw\n";
    }
    const auto drives = SelectDriveMounts(
        ParseMountInfo(text), {}, [](const std::string&) { return true; }, 16);
    ASSERT_EQ(drives.size(), 16u);
    EXPECT_EQ(drives.back().mountPoint, "/mnt/d15");
}

TEST(Drives, DisplayNamesAndLabels) {
    DriveInfo drive;
    drive.mountPoint = "/media/u/stick";
    EXPECT_EQ(DriveDisplayName(drive), "/media/u/stick");
    // \x20 and \x2f become a space and a slash. The last \x has no digits after it and stays as it
    // is.
    drive.label = UnescapeUdevName("My\\x20Stick\\x2fA\\x");
    EXPECT_EQ(drive.label, "My Stick/A\\x");
    EXPECT_EQ(DriveDisplayName(drive), "My Stick/A\\x (/media/u/stick)");
}

// Superblocks written by the file-system tools themselves.
TEST(Drives, VolumeIdFromAnImage) {
    testing::TempFolder folder;
    const std::string image = (folder / "ext4.img").string();
    // -F lets mke2fs work on a plain file, and 1024 is the size in kilobytes. The fixed label and
    // UUID are what the reader must find.
    const auto made =
        testing::RunTool({"/usr/sbin/mke2fs", "-q", "-F", "-t", "ext4", "-L", "Photos 2024", "-U",
                          "0b6e3f2a-1c5d-4e7f-9a8b-2c3d4e5f6a7b", image, "1024"});
    ASSERT_EQ(made.exitCode, 0);
    const VolumeId id = ReadVolumeId(image);
    EXPECT_EQ(id.label, "Photos 2024");
    EXPECT_EQ(id.uuid, "0b6e3f2a-1c5d-4e7f-9a8b-2c3d4e5f6a7b");
    // Long enough to contain the place of an ext4 superblock, at byte 1024, so the empty result
    // comes from its content and not from a short read.
    folder.Write("empty.img", std::string(65536, '\0'));
    EXPECT_EQ(ReadVolumeId((folder / "empty.img").string()).uuid, "");
    EXPECT_EQ(ReadVolumeId((folder / "missing.img").string()).uuid, "");
    // A network source is no local device, and it gives an empty id just as a missing file does.
    EXPECT_EQ(ReadVolumeId("server:/export").uuid, "");
}

// This machine's drives: real mounts only, each a folder, the fixed ones with sizes.
TEST(Drives, ThisMachine) {
    const auto drives = ListDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_LE(drives.size(), 16u);
    std::set<std::string> pseudo = {"proc",    "sysfs",  "tmpfs",   "devtmpfs", "cgroup",
                                    "cgroup2", "devpts", "overlay", "squashfs"};
    for (const DriveInfo& drive : drives) {
        EXPECT_EQ(pseudo.count(drive.fileSystem), 0u) << drive.mountPoint;
        struct stat info {};
        EXPECT_EQ(stat(drive.mountPoint.c_str(), &info), 0) << drive.mountPoint;
        if (drive.kind == DriveKind::Fixed) {
            // ASSERT, because the sizes are optional and are dereferenced below. For other kinds
            // of drive a missing size is accepted.
            ASSERT_TRUE(drive.totalBytes) << drive.mountPoint;
            ASSERT_TRUE(drive.freeBytes);
            EXPECT_GT(*drive.totalBytes, 0u);
            EXPECT_LE(*drive.freeBytes, *drive.totalBytes);
        }
    }
}

}  // namespace
}  // namespace kestrine::platform
