#include "settings/services/preview_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "tests/common_store/test_support.h"

namespace kestrine::settings {
namespace {

const std::string kJpeg = KESTRINE_FIXTURES_DIR "/jpeg/colour.jpg";

// Width and height from the header of the independent decoder's PPM of the same file.
std::pair<int, int> PpmSize(const std::string& file) {
    const std::string bytes = kestrine::testing::ReadBytes(file);
    int w = 0;
    int h = 0;
    std::sscanf(bytes.c_str(), "P6 %d %d", &w, &h);
    return {w, h};
}

TEST(PreviewLoader, PictureNoReaderAndFailure) {
    const LoadedPicture picture = LoadPreviewPicture(kJpeg);
    ASSERT_EQ(picture.outcome, LoadedPicture::Outcome::Picture) << picture.errorMessage;
    EXPECT_EQ(std::pair(picture.width, picture.height),
              PpmSize(KESTRINE_FIXTURES_DIR "/jpeg/colour.ppm"));
    ASSERT_TRUE(picture.pixels);
    EXPECT_EQ(picture.pixels[0] >> 24, 0xFFu);

    kestrine::testing::TempFolder folder;
    const auto text = folder.Write("notes.txt", "not a picture");
    EXPECT_EQ(LoadPreviewPicture(text.string()).outcome, LoadedPicture::Outcome::NoReader);

    const auto damaged = folder.Write("broken.jpg", "\xFF\xD8\xFF garbage");
    const LoadedPicture failed = LoadPreviewPicture(damaged.string());
    EXPECT_EQ(failed.outcome, LoadedPicture::Outcome::Failed);
    EXPECT_FALSE(failed.errorClass.empty());
    EXPECT_FALSE(failed.errorMessage.empty());
    EXPECT_EQ(LoadPreviewPicture((folder / "missing.png").string()).outcome,
              LoadedPicture::Outcome::Failed);
}

TEST(PreviewLoader, ThePoolHandsBackTheSpareThatFits) {
    PixelPool pool;
    PixelBuffer first = pool.Take(1000);
    std::uint32_t* memory = first.data();
    first.data()[999] = 7;
    pool.Give(std::move(first));
    // A picture of that size or a little smaller gets the same memory; a far smaller one
    // a buffer of its own, leaving the spare for the next large picture.
    PixelBuffer small = pool.Take(100);
    EXPECT_NE(small.data(), memory);
    PixelBuffer again = pool.Take(900);
    EXPECT_EQ(again.data(), memory);
    EXPECT_EQ(again.Capacity(), 1000u);
    EXPECT_NE(pool.Take(900).data(), memory);  // taken: a new one
    // The larger of two stays.
    pool.Give(std::move(small));
    pool.Give(std::move(again));
    EXPECT_EQ(pool.Take(1000).data(), memory);
}

TEST(PreviewLoader, LibraryErrorsKeepTheirClassName) {
    const TExceptionInfo info =
        DescribeException(std::make_exception_ptr(TNamedError("EJPEGError", "Bad marker")));
    EXPECT_EQ(info.className, "EJPEGError");
    EXPECT_EQ(info.message, "Bad marker");
}

TEST(PreviewLoader, OnlyTheLatestRequestIsDelivered) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::uint64_t> delivered;
    std::vector<LoadedPicture::Outcome> outcomes;
    PreviewLoader loader([&](LoadedPicture picture) {
        std::lock_guard lock(mutex);
        delivered.push_back(picture.generation);
        outcomes.push_back(picture.outcome);
        arrived.notify_all();
    });
    std::uint64_t last = 0;
    for (int i = 0; i < 20; ++i) last = loader.Request(kJpeg);
    const std::uint64_t notes = loader.Request("/nonexistent/notes.txt");
    EXPECT_GT(notes, last);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(20), [&] {
            return !delivered.empty() && delivered.back() == notes;
        }));
        // Generations only grow; a picture asked for before the last one never follows it.
        EXPECT_TRUE(std::is_sorted(delivered.begin(), delivered.end()));
        EXPECT_LT(delivered.size(), 21u);
        EXPECT_EQ(outcomes.back(), LoadedPicture::Outcome::NoReader);
    }
    const std::uint64_t dropped = loader.Drop();
    EXPECT_EQ(loader.Latest(), dropped);
}

}  // namespace
}  // namespace kestrine::settings
