// The engine loads the library for each change and unloads it afterwards: the
// codec libraries it opened are closed with it and opened again next time.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "fixture_util.h"
#include "rastrel.h"

namespace {

bool Loaded(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST(CodecLibrary, UnloadedWithTheLibraryAndOpenedAgain) {
    // Other tests of this program may hold libwebp through their own copy of the readers.
    const bool heldElsewhere = Loaded(RASTREL_SONAME_WEBP);
    const char* const pictures[] = {"webp/lossy.webp", "avif/lossy420.avif", "heif/lossy.heic",
                                    "jxl/lossy.jxl"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        void* lib = dlopen(RASTREL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto load = reinterpret_cast<decltype(&::LoadImage)>(dlsym(lib, "LoadImage"));
        auto release = reinterpret_cast<decltype(&::FreeBitmap)>(dlsym(lib, "FreeBitmap"));
        ASSERT_TRUE(load && release);
        for (const char* picture : pictures) {
            BitmapHandle bitmap = nullptr;
            EXPECT_EQ(load(rastrel::test::FixturePath(picture).c_str(), &bitmap), 1) << picture;
            EXPECT_NE(bitmap, nullptr) << picture;
            release(bitmap);
        }
        EXPECT_EQ(dlclose(lib), 0);
        // libwebp (plain C, nothing keeps it) is gone with the library.
        if (!heldElsewhere) {
            EXPECT_FALSE(Loaded(RASTREL_SONAME_WEBP)) << "libwebp stayed loaded";
        }
    }
}

}  // namespace
