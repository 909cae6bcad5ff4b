#include "engine/core/picture_sizes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/engine/temp_dir.h"

namespace kestrine::engine {
namespace {

using test::readFile;

// The library is asked once a file, again only when the file changed.
TEST(PictureSizes, AskedOnceUntilTheFileChanges) {
    test::TempDir dir;
    const std::string log = dir.path + "/sizes";
    setenv("KESTRINE_TEST_SIZES", log.c_str(), 1);
    const std::string wide = dir.path + "/wide.jpg", tall = dir.path + "/tall.jpg",
                      unknown = dir.path + "/nosize.jpg";
    for (const std::string& f : {wide, tall, unknown}) std::ofstream(f) << "x";
    PictureSizes sizes(STAND_IN_LIBRARY);
    EXPECT_EQ(sizes.shape(wide), Shape::Wide);
    EXPECT_EQ(sizes.shape(tall), Shape::Tall);
    EXPECT_EQ(sizes.shape(unknown), std::nullopt);
    EXPECT_EQ(sizes.shape(dir.path + "/missing.jpg"), std::nullopt);
    sizes.release();
    EXPECT_EQ(sizes.shape(wide), Shape::Wide);
    EXPECT_EQ(sizes.shape(unknown), std::nullopt);
    EXPECT_EQ(readFile(log), wide + "\n" + tall + "\n" + unknown + "\n")
        << "known sizes, and the files that have none, are not asked again";

    std::ofstream(tall) << "a longer picture";  // another size
    EXPECT_EQ(sizes.shape(tall), Shape::Tall);
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};  // the same size, another time
    ASSERT_EQ(utimensat(AT_FDCWD, wide.c_str(), times, 0), 0);
    EXPECT_EQ(sizes.shape(wide), Shape::Wide);
    EXPECT_EQ(readFile(log),
              wide + "\n" + tall + "\n" + unknown + "\n" + tall + "\n" + wide + "\n");
    unsetenv("KESTRINE_TEST_SIZES");
}

TEST(PictureSizes, WithoutTheLibraryNothingIsKnown) {
    test::TempDir dir;
    const std::string wide = dir.path + "/wide.jpg";
    std::ofstream(wide) << "x";
    PictureSizes none(dir.path + "/no-library.so");
    EXPECT_EQ(none.shape(wide), std::nullopt);
    PictureSizes old(NO_EXPORT_LIBRARY);
    EXPECT_EQ(old.shape(wide), std::nullopt);
}

}  // namespace
}  // namespace kestrine::engine
