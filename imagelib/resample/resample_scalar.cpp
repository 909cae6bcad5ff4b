/*
 * Computes the reference result on the calling thread. The first pass filters each source row into
 * a work bitmap of target width and source height, and the second filters that bitmap column by
 * column. Both load one line into integer buffers and let Apply weigh it. The values are cut to
 * bytes between the passes, so the fast form has to do the same to match.
 */
#include <vector>

#include "resample/passes.h"
#include "resample/source_rows.h"

namespace rastrel::resample_detail {
namespace {

// Holds one line along the axis being filtered: a source row first, a work column later.
// Contributor positions index it directly, so n must be that axis's full length.
struct RowBuffers {
    std::vector<std::int32_t> red, green, blue;
    explicit RowBuffers(std::uint32_t n) : red(n), green(n), blue(n) {}
};

// Applies entry i of the list to the buffers and stores blue, green, red at out.
void Apply(const ContributorList& list, std::uint32_t i, const RowBuffers& b, std::uint8_t* out) {
    // The divisor is summed from the weights used. Weights 64 and 192 on values 100 and 200 give
    // 44800 over 256, which is 175.
    std::int32_t r = 0, g = 0, bl = 0, total = 0;
    for (std::uint32_t k = list.begin[i]; k < list.begin[i + 1]; ++k) {
        const Contributor c = list.items[k];
        r += c.weight * b.red[c.position];
        g += c.weight * b.green[c.position];
        bl += c.weight * b.blue[c.position];
        total += c.weight;
    }
    out[0] = FinishChannel(bl, total);
    out[1] = FinishChannel(g, total);
    out[2] = FinishChannel(r, total);
}

}  // namespace

void ResampleScalar(const Bitmap& source, const RowOutput& output, const AxisWeights& across,
                    const AxisWeights& down) {
    Bitmap image;
    Bgr24View target;
    if (output.view) {
        target = *output.view;
    } else {
        // A sink needs a whole temporary picture, because the second pass finishes columns, not
        // rows.
        image = Bitmap(output.width, output.height, PixelFormat::Bgr24);
        target = ViewOf(image);
    }
    const std::uint32_t sw = source.width(), sh = source.height();
    const std::uint32_t tw = target.width, th = target.height;
    Bitmap work(tw, sh, PixelFormat::Bgr24);

    {
        // The inner block frees this list and the row buffers before the second pass makes its
        // own.
        const ContributorList list = MakeContributorList(across);
        RowBuffers buffers(sw);
        std::vector<std::uint8_t> scratch(std::size_t{sw} * 3);
        for (std::uint32_t k = 0; k < sh; ++k) {
            const std::uint8_t* row = RowAsBgr24(source, k, scratch.data());
            for (std::size_t x = 0; x < sw; ++x) {
                buffers.blue[x] = row[3 * x];
                buffers.green[x] = row[3 * x + 1];
                buffers.red[x] = row[3 * x + 2];
            }
            std::uint8_t* out = work.row(k);
            for (std::uint32_t i = 0; i < tw; ++i) {
                Apply(list, i, buffers, out + 3 * std::size_t{i});
            }
        }
    }

    const ContributorList list = MakeContributorList(down);
    RowBuffers buffers(sh);
    for (std::uint32_t k = 0; k < tw; ++k) {
        for (std::uint32_t y = 0; y < sh; ++y) {
            const std::uint8_t* p = work.row(y) + 3 * std::size_t{k};
            buffers.blue[y] = p[0];
            buffers.green[y] = p[1];
            buffers.red[y] = p[2];
        }
        for (std::uint32_t j = 0; j < th; ++j) {
            Apply(list, j, buffers, target.row(j) + 3 * std::size_t{k});
        }
    }
    if (!output.view) {
        // By now every row is complete; they are handed out in order, from this thread.
        for (std::uint32_t j = 0; j < th; ++j) (*output.sink)(j, target.row(j));
    }
}

}  // namespace rastrel::resample_detail
