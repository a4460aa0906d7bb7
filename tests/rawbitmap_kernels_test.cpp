// The converter's fast kernels against its plain ones, byte for byte, on
// random pixels, odd widths and padded rows. Bytes the rules leave alone start
// random and must come out the same from both.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rawbitmap/KxRawBitmapConverter/raw_bitmap_converter_kernels.cpp"

namespace {

// Draws from the caller's generator, so every case gets fresh bytes.
std::vector<uint8_t> RandomBytes(size_t n, std::mt19937& rng) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// Holds the per-layout fields that RawToPictureJob takes. Offsets of channels a layout lacks are
// 0.
struct Shape {
    int32_t pixelBytes, channels;
    uint8_t red, green, blue, alpha;
};

// The thirteen layouts' shapes and offsets.
const Shape kShapes[] = {{1, 1, 0, 0, 0, 0}, {2, 2, 0, 0, 0, 1}, {2, 2, 1, 0, 0, 0}, {3, 3, 0, 1, 2, 0},
                         {3, 3, 2, 1, 0, 0}, {4, 4, 0, 1, 2, 3}, {4, 4, 1, 2, 3, 0}, {4, 4, 2, 1, 0, 3},
                         {4, 4, 3, 2, 1, 0}, {4, 3, 0, 1, 2, 0}, {4, 3, 1, 2, 3, 0}, {4, 3, 2, 1, 0, 0},
                         {4, 3, 3, 2, 1, 0}};

// Widths from 1 to 257, both below and past multiples of four and sixteen, so that uneven tails
// are covered.
const int32_t kWidths[] = {1, 3, 4, 5, 17, 64, 257};
constexpr int32_t kRows = 9;

}  // namespace

TEST(RawBitmapKernels, RawToPictureFastEqualsPlain) {
    std::mt19937 rng(5);
    for (const Shape& sh : kShapes)
        for (bool alphaChannel : {false, true})
            for (int32_t w : kWidths) {
                SCOPED_TRACE(testing::Message() << "pixel bytes " << sh.pixelBytes << " red at " << int(sh.red)
                                                << " alpha channel " << alphaChannel << " width " << w);
                // Raw rows carry 3 extra bytes and picture rows 8. These start random and must
                // match after both kernels run.
                const ptrdiff_t rawRow = w * sh.pixelBytes + 3, picRow = 4 * w + 8;
                const auto raw = RandomBytes(static_cast<size_t>(rawRow * kRows), rng);
                const auto picture = RandomBytes(static_cast<size_t>(picRow * kRows), rng);
                // Each kernel writes into its own copy of the same starting bytes.
                auto plainPic = picture, fastPic = picture, plainMask = picture, fastMask = picture;
                // The picture and mask pointers are left null here and set before each kernel
                // runs.
                RawToPictureJob job{raw.data(), rawRow, sh.pixelBytes, sh.channels, sh.red, sh.green, sh.blue,
                                    sh.alpha, w, nullptr, picRow, alphaChannel, nullptr, picRow};
                job.picture = plainPic.data();
                job.mask = plainMask.data();
                RawToPictureReference(job, 0, kRows);
                job.picture = fastPic.data();
                job.mask = fastMask.data();
                RawToPictureCode(job, 0, kRows);
                EXPECT_TRUE(plainPic == fastPic);
                EXPECT_TRUE(plainMask == fastMask);
                // This shows the kernel wrote something, so the equality checks above cannot pass
                // by leaving everything untouched.
                EXPECT_FALSE(plainPic == picture);
            }
}

TEST(RawBitmapKernels, PictureToRawFastEqualsPlain) {
    std::mt19937 rng(6);
    for (auto mode : {PictureToRawJob::kUnpremultiply, PictureToRawJob::kMask, PictureToRawJob::kOpaque})
        for (int32_t w : kWidths) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " width " << w);
            // Opaque mode writes 3 bytes per pixel and the other modes write 4. Each raw row has 5
            // padding bytes.
            const ptrdiff_t picRow = 4 * w + 8, rawRow = (mode == PictureToRawJob::kOpaque ? 3 : 4) * w + 5;
            const auto picture = RandomBytes(static_cast<size_t>(picRow * kRows), rng);
            const auto mask = RandomBytes(static_cast<size_t>(picRow * kRows), rng);
            const auto raw = RandomBytes(static_cast<size_t>(rawRow * kRows), rng);
            auto plainRaw = raw, fastRaw = raw;
            PictureToRawJob job{mode, picture.data(), picRow, mask.data(), picRow, w, nullptr, rawRow};
            job.raw = plainRaw.data();
            PictureToRawReference(job, 0, kRows);
            job.raw = fastRaw.data();
            PictureToRawCode(job, 0, kRows);
            EXPECT_TRUE(plainRaw == fastRaw);
            // As above, this shows that bytes were actually written.
            EXPECT_FALSE(plainRaw == raw);
        }
}
