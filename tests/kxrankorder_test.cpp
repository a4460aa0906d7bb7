// KxRankOrder: rank-order, oil-paint and red-eye filters, through the host and
// kernel against plain reference versions.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "filters/KxRankOrder/rank_order_kernels.cpp"
#include "host/picture.h"
#include "pixel_image.h"
#include "test_support.h"

using kxhost::Host;
using kxtest::FirstDifference;
using kxtest::Image;
using kxtest::MakePicture;
using kxtest::NewPictureBytes;
using kxtest::RandomImage;
using kxtest::RandomMask;
using kxtest::ReadPicture;

namespace {

// The host resolves each call by these exact declaration strings, so every Filter call below must
// pass its arguments in the order given here: picture, the filter's integers, mask, then progress
// handler.
constexpr const char* kRankDecl =
    "RankOrderFilter(p as Picture,method as Integer,mask as Picture,progress as IProgressHandler) as Picture";
constexpr const char* kOilDecl =
    "OilPaintFilter(p as Picture,brushSize as Integer,smoothness as Integer,mask as Picture,progress as "
    "IProgressHandler) as Picture";
constexpr const char* kRedEyeDecl =
    "RedEyeReduction(p as Picture,threshold as Integer,mask as Picture,progress as IProgressHandler) as Picture";

// Calls a module method and takes the result's bytes, releasing it.
struct Outcome {
    // Stays true until the module returns a non-nil picture; img and depth are filled only then.
    bool nil = true;
    Image img{0, 0};
    int depth = 0;
};
// Forwards the arguments unchanged to CallModule. It copies the result's bytes and depth before
// releasing it, so tests never hold the result object and EXPECT_HOST_CLEAN sees no leftover
// reference.
template <class... A>
Outcome Filter(Host& h, const char* module, const char* decl, A... args) {
    Outcome o;
    REALobject r = h.CallModule(module, decl, args...).Object();
    // A nil result returns the default Outcome: nil true, a 0 x 0 image and depth 0.
    if (!r) return o;
    o.nil = false;
    o.img = ReadPicture(h, r);
    o.depth = static_cast<int>(kxhost::Picture(h, r)->depth);
    h.Release(r);
    return o;
}

// Each test gets its own host with both libraries loaded, so EXPECT_HOST_CLEAN at the end of a
// test checks only what that test made.
class RankOrder : public ::testing::Test {
 protected:
    void SetUp() override { h = kxtest::MakeHost({"KxStreamInterfaces", "KxRankOrder"}); }
    std::unique_ptr<Host> h;
};

using kxtest::ProgressRecorder;
using Reports = std::vector<ProgressRecorder::Call>;

// ---- Plain reference versions, step by step as the filters are defined ----

void ReferenceMaskBlend(uint8_t* out, const uint8_t* src, const uint8_t* m) {
    // A mask pixel whose three bytes are all zero leaves the filtered pixel as it is. Otherwise
    // each channel mixes the source, weighted by the mask byte, with the filtered value, weighted
    // by 255 minus the mask byte. The shift divides by 256 rather than 255, so a white mask over a
    // source byte of 255 gives 255 * 255 >> 8 = 254.
    if (m[0] == 0 && m[1] == 0 && m[2] == 0) return;
    for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>((src[k] * m[k] + (255 - m[k]) * out[k]) >> 8);
}

// Works per channel over the 3 x 3 window clipped at the picture's border, so n is 9 inside, 6 on
// an edge and 4 at a corner; v has room for all of them. Method 0 takes the smallest value, 1 the
// largest, and any other code the value at position (n + 1) / 2 of the ascending list: 5 of 9, 3
// of 6, 2 of 4. out is taken by value and returned. Callers pass a fresh picture's bytes, so the
// fourth byte, which is never written, matches the module's result.
Image ReferenceRank(const Image& s, int64_t method, const Image* mask, Image out) {
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            for (int k = 0; k < 3; ++k) {
                uint8_t v[16];
                int n = 0;
                for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, s.h - 1); ++yy)
                    for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, s.w - 1); ++xx) v[n++] = s.at(xx, yy)[k];
                for (int i = 0; i < n; ++i)  // bubble sort
                    for (int j = 0; j + 1 < n - i; ++j)
                        if (v[j] > v[j + 1]) std::swap(v[j], v[j + 1]);
                out.at(x, y)[k] = method == 0 ? v[0] : method == 1 ? v[n - 1] : v[(n + 1) / 2];
            }
            // The blend comes after all three channels are filtered and mixes in the unfiltered
            // source pixel. The mask is read at the source's coordinates, so only its top-left w x
            // h part counts.
            if (mask) ReferenceMaskBlend(out.at(x, y), s.at(x, y), mask->at(x, y));
        }
    return out;
}

// For each pixel, every pixel of the (2b + 1) x (2b + 1) window, clipped at the border, is put
// into a brightness class. The class with the most members wins, and the output is that class's
// average colour. Bytes are in B, G, R order, so p[2] is red.
Image ReferenceOilPaint(const Image& s, int b, int smoothness, const Image* mask, Image out) {
    // Brightness is at most 255 and q is at most 1 for smoothness up to 255, so every class lies
    // in 0..smoothness, the range the winner scan below covers.
    double q = smoothness / 255.0;
    // uint8_t counts are enough because the largest window tested, brush 5, holds 11 * 11 = 121
    // pixels.
    uint8_t count[256] = {};
    uint32_t sumR[256], sumG[256], sumB[256];
    // Filled with a marker value. A class's sums are assigned on its first hit in each window, and
    // every count is cleared after each pixel, so the marker never reaches a result.
    std::fill_n(sumR, 256, 0xDEADBEEF), std::fill_n(sumG, 256, 0xDEADBEEF), std::fill_n(sumB, 256, 0xDEADBEEF);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            for (int yy = std::max(y - b, 0); yy <= std::min(y + b, s.h - 1); ++yy)
                for (int xx = std::max(x - b, 0); xx <= std::min(x + b, s.w - 1); ++xx) {
                    const uint8_t* p = s.at(xx, yy);
                    // The double expression is evaluated in this order and truncated before the %
                    // 256. The kernel's class table is checked against exactly this expression
                    // further down.
                    int bright = static_cast<int>((0.3 * p[2] + 0.59 * p[1]) + 0.11 * p[0]) % 256;
                    int cls = static_cast<int>(bright * q) % 256;
                    if (++count[cls] == 1)
                        sumR[cls] = p[2], sumG[cls] = p[1], sumB[cls] = p[0];
                    else
                        sumR[cls] += p[2], sumG[cls] += p[1], sumB[cls] += p[0];
                }
            int winner = 0, most = 0;
            // The strict > keeps the first class reaching the highest count, so ties go to the
            // lower class. This loop also clears every count used, because all classes are at most
            // smoothness.
            for (int c = 0; c <= smoothness; ++c) {
                if (count[c] > most) most = count[c], winner = c;
                count[c] = 0;
            }
            uint8_t* o = out.at(x, y);
            // most is at least 1, since each window holds its own centre pixel. The integer
            // division truncates the average.
            o[2] = static_cast<uint8_t>(sumR[winner] / most);
            o[1] = static_cast<uint8_t>(sumG[winner] / most);
            o[0] = static_cast<uint8_t>(sumB[winner] / most);
            if (mask) ReferenceMaskBlend(o, s.at(x, y), mask->at(x, y));
        }
    return out;
}

// Only pixels whose mask red byte is 0 are changed; the mask's other bytes are ignored. Red is
// replaced when both scaled red tests pass against the threshold t, and the result is capped at
// 255. Green and blue are always copied unchanged. Example: R 200, G 40, B 40, t 0 gives c = 102
// and e = 7, both tests pass, and red becomes 47 / 1.0266666 = 45.
Image ReferenceRedEye(const Image& s, int t, const Image& mask, Image out) {
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            int R = s.at(x, y)[2], G = s.at(x, y)[1], B = s.at(x, y)[0];
            if (mask.at(x, y)[2] == 0) {
                int c = static_cast<int>(R * 0.5133333), e = static_cast<int>(B * 0.1933333);
                if (c >= G - t && c >= e - t) R = std::min(static_cast<int>((G + e) / 1.0266666), 255);
            }
            out.at(x, y)[2] = static_cast<uint8_t>(R), out.at(x, y)[1] = static_cast<uint8_t>(G);
            out.at(x, y)[0] = static_cast<uint8_t>(B);
        }
    return out;
}

}  // namespace

TEST_F(RankOrder, RegistersThreeModulesInOrderWithTheirConstants) {
    EXPECT_EQ(h->Registrations("KxRankOrder"),
              (std::vector<std::string>{"module RankOrderModule", "module RedEyeReductionModule",
                                        "module OilPaintFilterModule"}));
    EXPECT_TRUE(h->DeclarationProblems().empty());
    EXPECT_EQ(h->ConstantInteger("RankOrderModule", "MIN"), 0);
    EXPECT_EQ(h->ConstantInteger("RankOrderModule", "MAX"), 1);
    EXPECT_EQ(h->ConstantInteger("RankOrderModule", "MEDIAN"), 2);
    for (const char* module : {"RankOrderModule", "RedEyeReductionModule", "OilPaintFilterModule"}) {
        const kxhost::ModuleInfo* info = h->FindModule(module);
        ASSERT_TRUE(info) << module;
        ASSERT_EQ(info->methods.size(), 1u) << module;
        EXPECT_EQ(info->methods[0].def->mFlags, 0x10u) << module;
    }
    EXPECT_EQ(h->FindModule("RankOrderModule")->def->constantCount, 3u);
    EXPECT_EQ(h->FindModule("RedEyeReductionModule")->def->constantCount, 0u);
    // Each of these hosts loads only KxRankOrder and is dropped at the end of its loop pass.
    for (double version : {2010.5, 99.0}) {
        auto old = kxtest::MakeHost({"KxRankOrder"}, version);
        EXPECT_TRUE(old->Registrations("KxRankOrder").empty()) << version;
    }
    EXPECT_EQ(kxtest::MakeHost({"KxRankOrder"}, 100.0)->Registrations("KxRankOrder").size(), 3u);
    EXPECT_HOST_CLEAN(*h);
}

// Every size from the smallest on, so that corners, edges, the inside and the
// four-pixel groups with their overlapping last group all meet the reference.
TEST_F(RankOrder, MatchesTheReferenceOnCornersEdgesAndInside) {
    // 2 x 2 makes every pixel a corner. Sizes with a width or height of 2 or 3 leave no inside
    // rows or columns, or only one.
    const std::pair<int, int> sizes[] = {{2, 2}, {3, 2}, {2, 3}, {5, 5}, {6, 3}, {7, 4}, {9, 9}, {10, 2}, {37, 23}};
    uint32_t seed = 1;
    for (auto [w, ht] : sizes)
        for (int depth : {32, 24})
            for (int64_t method : {0, 1, 2})
                for (bool masked : {false, true}) {
                    // The seed's parity switches the levels argument between 256 and 4 from one
                    // case to the next.
                    int levels = seed % 2 ? 256 : 4;
                    Image src = RandomImage(w, ht, seed++, levels);
                    // The mask is larger than the source, so it must be read with its own size and
                    // row bytes. It is made 24 bits deep whatever the source's depth.
                    Image mask = RandomMask(w + 3, ht + 1, seed++);  // larger than the source
                    REALobject p = MakePicture(*h, src, depth);
                    REALobject m = masked ? MakePicture(*h, mask, 24) : nullptr;
                    Outcome got = Filter(*h, "RankOrderModule", kRankDecl, p, method, m, nullptr);
                    ASSERT_FALSE(got.nil);
                    EXPECT_EQ(got.depth, depth);
                    // The expected image starts from a fresh picture's bytes so that the byte the
                    // filter never writes compares equal.
                    Image want =
                        ReferenceRank(src, method, masked ? &mask : nullptr, NewPictureBytes(*h, w, ht, depth));
                    EXPECT_EQ(FirstDifference(got.img, want), "")
                        << w << "x" << ht << " depth " << depth << " method " << method << " masked " << masked;
                    EXPECT_EQ(FirstDifference(ReadPicture(*h, p), src), "");  // source unchanged
                    h->Release(p);
                    if (m) h->Release(m);
                }
    EXPECT_HOST_CLEAN(*h);
}

// The rank picks fixed positions: 5 of 9 inside (not the true median), 3 of 6
// on an edge, 2 of 4 at a corner; and the mask shift loses one step at 255.
TEST_F(RankOrder, RankPositionsAndMaskShift) {
    Image src(3, 3);
    // Each memset sets blue, green and red to the same value, so checking channel 0 or channel 1
    // below is the same.
    for (int i = 0; i < 9; ++i) std::memset(src.at(i % 3, i / 3), 8 - i, 3);
    REALobject p = MakePicture(*h, src);
    Outcome got = Filter(*h, "RankOrderModule", kRankDecl, p, 2, nullptr, nullptr);
    // Values 8 7 6 / 5 4 3 / 2 1 0.
    EXPECT_EQ(got.img.at(1, 1)[0], 5);  // sorted 0..8, position 5
    EXPECT_EQ(got.img.at(0, 0)[0], 7);  // {8 7 5 4}: 4 5 7 8, position 2
    EXPECT_EQ(got.img.at(1, 0)[0], 6);  // {8 7 6 5 4 3}: position 3
    EXPECT_EQ(got.img.at(0, 1)[1], 5);  // {8 7 5 4 2 1}: 1 2 4 5 7 8, position 3

    Image white(3, 3, 255), black(3, 3, 0);
    REALobject full = MakePicture(*h, white);
    REALobject whiteMask = MakePicture(*h, white, 24), blackMask = MakePicture(*h, black, 24);
    // A minimum over an all-white picture is 255, and the white mask then blends it back to 254,
    // the one step lost by the shift.
    EXPECT_EQ(Filter(*h, "RankOrderModule", kRankDecl, full, 0, whiteMask, nullptr).img.at(1, 1)[2], 254);
    Outcome plain = Filter(*h, "RankOrderModule", kRankDecl, p, 1, nullptr, nullptr);
    // An all-black mask takes the blend's early return at every pixel, so the output must equal
    // the unmasked maximum.
    Outcome viaBlack = Filter(*h, "RankOrderModule", kRankDecl, p, 1, blackMask, nullptr);
    EXPECT_EQ(FirstDifference(viaBlack.img, plain.img), "");
    for (REALobject o : {p, full, whiteMask, blackMask}) h->Release(o);
    EXPECT_HOST_CLEAN(*h);
}

TEST_F(RankOrder, UnusableInputsGiveNilOrTheUnfilteredPicture) {
    Image src = RandomImage(6, 5, 7);
    REALobject p = MakePicture(*h, src);
    auto recorder = std::make_unique<ProgressRecorder>(*h);
    REALobject progress = recorder->object();
    // The bytes of a new 6 x 5, 32-bit picture: what a result the filter never wrote looks like.
    const Image fresh = NewPictureBytes(*h, 6, 5, 32);
    // nil source, too small, 16 bits deep: nil, nothing reported.
    REALobject thin = MakePicture(*h, Image(1, 5)), flat = MakePicture(*h, Image(5, 1));
    REALobject deep16 = kxhost::NewPicture(*h, 6, 5, 16);
    for (REALobject bad : {static_cast<REALobject>(nullptr), thin, flat, deep16})
        EXPECT_TRUE(Filter(*h, "RankOrderModule", kRankDecl, bad, 2, nullptr, progress).nil);
    // Rejected inputs are turned away before any progress report.
    EXPECT_TRUE(recorder->calls().empty());

    // Unknown method codes (the whole 64-bit value counts): the new picture
    // unwritten, after the final report.
    for (int64_t method : {int64_t(3), int64_t(-1), int64_t(1) << 32}) {
        recorder->clear();
        Outcome got = Filter(*h, "RankOrderModule", kRankDecl, p, method, nullptr, progress);
        ASSERT_FALSE(got.nil) << method;
        EXPECT_EQ(FirstDifference(got.img, fresh), "") << method;
        EXPECT_EQ(recorder->calls(), (Reports{{5, 5}})) << method;
    }
    // A mask that cannot be used (too narrow, too short, 16 bits deep, not
    // lockable): nil, and nothing reported.
    REALobject narrow = MakePicture(*h, Image(5, 5, 255), 24), shortMask = MakePicture(*h, Image(6, 4, 255));
    REALobject mask16 = kxhost::NewPicture(*h, 6, 5, 16);
    REALobject unlockable =
        h->Construct("Picture", "Constructor(width as Integer, height as Integer, Depth as Integer)", 6, 5, 7);
    recorder->clear();
    // Each bad mask is tried with all three valid methods.
    for (REALobject m : {narrow, shortMask, mask16, unlockable})
        for (int64_t method : {0, 1, 2})
            EXPECT_TRUE(Filter(*h, "RankOrderModule", kRankDecl, p, method, m, progress).nil);
    EXPECT_TRUE(recorder->calls().empty());
    for (REALobject o : {p, thin, flat, deep16, narrow, shortMask, mask16, unlockable}) h->Release(o);
    // The recorder is destroyed before the clean check so that its handler object is released too.
    recorder.reset();
    EXPECT_HOST_CLEAN(*h);
}

// A host that cannot make the result picture: nil, with the source and mask
// unlocked and nothing left alive.
TEST(RankOrderHost, NoResultPictureGivesNil) {
    // A host without the CreateInstance entry cannot make the result picture. All three filters
    // must then return nil, report nothing and leave no object alive.
    kxhost::HostOptions options;
    options.withoutEntries = {"CreateInstance"};
    Host h(options);
    ASSERT_TRUE(h.Load("KxStreamInterfaces") && h.Load("KxRankOrder"));
    {
        ProgressRecorder progress(h);
        REALobject p = MakePicture(h, RandomImage(5, 4, 1)), m = MakePicture(h, Image(5, 4));
        EXPECT_TRUE(Filter(h, "RankOrderModule", kRankDecl, p, 2, m, progress.object()).nil);
        EXPECT_TRUE(Filter(h, "OilPaintFilterModule", kOilDecl, p, 2, 20, m, progress.object()).nil);
        EXPECT_TRUE(Filter(h, "RedEyeReductionModule", kRedEyeDecl, p, 0, m, progress.object()).nil);
        EXPECT_TRUE(progress.calls().empty());
        h.Release(p), h.Release(m);
    }
    EXPECT_HOST_CLEAN(h);
}

TEST_F(RankOrder, ProgressCadenceOfEachFilter) {
    auto recorder = std::make_unique<ProgressRecorder>(*h);
    REALobject progress = recorder->object();
    struct Case {
        const char* name;
        int width, height;
        Reports want;
    };
    // Fixed arguments for each filter: rank uses method 1 (MAX), oil uses brush 2 and smoothness
    // 50, and red eye uses threshold 10. Every call passes the all-black mask.
    auto call = [&](const char* name, REALobject p, REALobject m) {
        if (std::string(name) == "rank") return h->CallModule("RankOrderModule", kRankDecl, p, 1, m, progress);
        if (std::string(name) == "oil") return h->CallModule("OilPaintFilterModule", kOilDecl, p, 2, 50, m, progress);
        return h->CallModule("RedEyeReductionModule", kRedEyeDecl, p, 10, m, progress);
    };
    // (first, first + step ... up to last, total), then (total, total).
    auto every = [](int first, int step, int last, int total) {
        Reports r;
        for (int y = first; y <= last; y += step) r.emplace_back(y, total);
        r.emplace_back(total, total);
        return r;
    };
    // Rank reports every 20th row from row 20 on but never its last row. Oil reports every 40th
    // row and red eye every 20th, both from row 0, and both include a last row that falls on the
    // step, as with 80 of 81 and 160 of 161. Every list ends with (height, height).
    const Case cases[] = {
        {"rank", 4, 45, {{20, 45}, {40, 45}, {45, 45}}},  // neither row 0 nor the last row
        {"rank", 4, 41, {{20, 41}, {41, 41}}},            // row 40 is the last row
        {"oil", 4, 85, {{0, 85}, {40, 85}, {80, 85}, {85, 85}}},
        {"oil", 4, 81, {{0, 81}, {40, 81}, {80, 81}, {81, 81}}},
        {"redeye", 4, 23, {{0, 23}, {20, 23}, {23, 23}}},
        // Large enough for the rows to be shared among threads.
        {"rank", 500, 241, every(20, 20, 220, 241)},
        {"oil", 500, 161, every(0, 40, 160, 161)},
        {"redeye", 500, 201, every(0, 20, 200, 201)},
    };
    // The final report comes once the source, the mask and the result are
    // all released.
    int64_t locksAtLastReport = -1;
    // Records the open picture locks at the moment of the final report, which is the one whose two
    // numbers are equal.
    recorder->onCall = [&](const ProgressRecorder::Call& c) {
        if (c.first == c.second) locksAtLastReport = h->OpenPictureLocks();
    };
    for (const Case& c : cases) {
        recorder->clear();
        locksAtLastReport = -1;
        REALobject p = MakePicture(*h, RandomImage(c.width, c.height, 3));
        REALobject m = MakePicture(*h, Image(c.width, c.height));
        REALobject r = call(c.name, p, m).Object();
        EXPECT_TRUE(r);
        EXPECT_EQ(recorder->calls(), c.want) << c.name << " " << c.height;
        // Even when rows are shared among threads, the handler must only ever be called on the
        // thread that called the filter.
        EXPECT_TRUE(recorder->allOnCallingThread());
        EXPECT_EQ(locksAtLastReport, 0) << c.name << " " << c.height;
        // The result is released along with the source and mask. None of the three reach Filter,
        // which would release r itself.
        for (REALobject o : {p, m, r}) h->Release(o);
    }
    recorder.reset();
    EXPECT_HOST_CLEAN(*h);
}

// Xojo code may run a filter from its progress handler while the rows of
// another call are still shared among threads.
TEST_F(RankOrder, AProgressHandlerMayRunAFilterItself) {
    auto recorder = std::make_unique<ProgressRecorder>(*h);
    Image src = RandomImage(500, 241, 11);
    // The outer picture is 3000 rows tall, so the outer call reports rows 20, 40 ... 2980 (149
    // reports) and then (3000, 3000), giving 150 handler calls.
    REALobject p = MakePicture(*h, RandomImage(500, 3000, 12)), inner = MakePicture(*h, src);
    // The expected image is computed before any handler exists. The nested calls pass no progress
    // handler, so they cannot recurse.
    const Image want = Filter(*h, "RankOrderModule", kRankDecl, inner, 2, nullptr, nullptr).img;
    int nestedCalls = 0;
    recorder->onCall = [&](const ProgressRecorder::Call&) {
        Outcome nested = Filter(*h, "RankOrderModule", kRankDecl, inner, 2, nullptr, nullptr);
        EXPECT_EQ(FirstDifference(nested.img, want), "");
        ++nestedCalls;
    };
    EXPECT_FALSE(Filter(*h, "RankOrderModule", kRankDecl, p, 2, nullptr, recorder->object()).nil);
    EXPECT_EQ(nestedCalls, 150);
    h->Release(p), h->Release(inner);
    recorder.reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST_F(RankOrder, OilPaintMatchesTheReference) {
    uint32_t seed = 100;
    const std::pair<int, int> sizes[] = {{2, 2}, {3, 7}, {13, 4}, {24, 19}};
    for (auto [w, ht] : sizes)
        for (int brush : {1, 2, 5})
            for (int smoothness : {10, 100, 255}) {
                // The seed cycles the mask on every third case, the depth between 24 and 32, and
                // the levels argument between 256 and 5. The mask is two rows taller than the
                // source.
                bool masked = seed % 3 == 0;
                int depth = seed % 2 ? 24 : 32;
                int levels = seed % 4 < 2 ? 256 : 5;
                Image src = RandomImage(w, ht, seed++, levels);
                Image mask = RandomMask(w, ht + 2, seed++);
                REALobject p = MakePicture(*h, src, depth);
                REALobject m = masked ? MakePicture(*h, mask) : nullptr;
                Outcome got = Filter(*h, "OilPaintFilterModule", kOilDecl, p, brush, smoothness, m, nullptr);
                ASSERT_FALSE(got.nil);
                EXPECT_EQ(got.depth, depth);
                Image want = ReferenceOilPaint(src, brush, smoothness, masked ? &mask : nullptr,
                                               NewPictureBytes(*h, w, ht, depth));
                EXPECT_EQ(FirstDifference(got.img, want), "")
                    << w << "x" << ht << " brush " << brush << " smoothness " << smoothness << " masked " << masked;
                h->Release(p);
                if (m) h->Release(m);
            }
    EXPECT_HOST_CLEAN(*h);
}

TEST_F(RankOrder, OilPaintClassesTiesAndArguments) {
    // The class of every colour is the double expression's, in its order:
    // white has brightness 255, so class 100 of smoothness 100.
    for (int smoothness : {100, 37}) {
        // PlanOilPaint must run after smoothness is set and before OilPaintClass is used.
        OilPaintJob job{};
        job.smoothness = smoothness;
        PlanOilPaint(job);
        const double q = smoothness / 255.0;
        int mismatches = 0;
        for (int r = 0; r < 256; ++r)
            for (int g = 0; g < 256; ++g)
                for (int b = 0; b < 256; ++b) {
                    // The pixel bytes are in B, G, R order, matching the picture layout.
                    const uint8_t p[3] = {uint8_t(b), uint8_t(g), uint8_t(r)};
                    int bright = static_cast<int>((0.3 * r + 0.59 * g) + 0.11 * b) % 256;
                    mismatches += OilPaintClass(job, p) != static_cast<int>(bright * q) % 256;
                }
        EXPECT_EQ(mismatches, 0) << smoothness;
        const uint8_t white[3] = {255, 255, 255};
        if (smoothness == 100) {
            EXPECT_EQ(OilPaintClass(job, white), 100);
        }
    }

    // Two classes with two pixels each: the lower class wins (its average).
    Image tie(2, 2);
    // Brush 5 covers the whole 2 x 2 picture. At smoothness 10 the grey levels 10 and 12 fall in
    // class 0 and 200 and 202 in class 7. Both classes have two members, so the lower class wins
    // and every pixel gets (10 + 12) / 2 = 11.
    std::memset(tie.at(0, 0), 200, 3), std::memset(tie.at(1, 0), 10, 3);
    std::memset(tie.at(0, 1), 12, 3), std::memset(tie.at(1, 1), 202, 3);
    REALobject p = MakePicture(*h, tie);
    Outcome got = Filter(*h, "OilPaintFilterModule", kOilDecl, p, 5, 10, nullptr, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got.img.at(i % 2, i / 2)[1], 11) << i;

    // A uniform picture stays as it is.
    Image flat(7, 6);
    // Every pixel falls in one class whose average is the colour itself, whatever the brush and
    // smoothness.
    for (int i = 0; i < 42; ++i)
        flat.at(i % 7, i / 7)[0] = 30, flat.at(i % 7, i / 7)[1] = 140, flat.at(i % 7, i / 7)[2] = 220;
    REALobject f = MakePicture(*h, flat);
    Image flatGot = Filter(*h, "OilPaintFilterModule", kOilDecl, f, 3, 255, nullptr, nullptr).img;
    for (int i = 0; i < 42; ++i) EXPECT_EQ(std::memcmp(flatGot.at(i % 7, i / 7), flat.at(i % 7, i / 7), 3), 0);

    // Out of range arguments, or a source below 2 x 2: nil, nothing reported.
    auto recorder = std::make_unique<ProgressRecorder>(*h);
    REALobject progress = recorder->object();
    REALobject thin = MakePicture(*h, Image(1, 4));
    // Brush must be 1 to 5 and smoothness 10 to 255, as the accepted values elsewhere show. (1 <<
    // 32) | 3 is rejected even though its low 32 bits are a valid brush of 3, so the whole 64-bit
    // value is checked.
    const std::tuple<REALobject, int64_t, int64_t> bad[] = {
        {p, 0, 50}, {p, 6, 50}, {p, 3, 9}, {p, 3, 256}, {p, int64_t(1) << 32 | 3, 50}, {nullptr, 3, 50}, {thin, 3, 50}};
    for (auto [pic, brush, smoothness] : bad)
        EXPECT_TRUE(Filter(*h, "OilPaintFilterModule", kOilDecl, pic, brush, smoothness, nullptr, progress).nil)
            << brush << " " << smoothness;
    EXPECT_TRUE(recorder->calls().empty());
    // An unusable mask: nil, and nothing reported.
    REALobject small = MakePicture(*h, Image(1, 2));
    EXPECT_TRUE(Filter(*h, "OilPaintFilterModule", kOilDecl, p, 2, 20, small, progress).nil);
    EXPECT_TRUE(recorder->calls().empty());
    for (REALobject o : {p, f, thin, small}) h->Release(o);
    recorder.reset();
    EXPECT_HOST_CLEAN(*h);
}

TEST_F(RankOrder, RedEyeThresholdsMaskAndClamp) {
    struct Case {
        uint8_t r, g, b, maskRed, maskOther;
        int threshold;
        uint8_t wantRed;
    };
    // More worked values: 100, 100, 100 at t 50 gives c 51 and e 19, so red becomes 119 /
    // 1.0266666 = 115. Pure red at t 0 gives e 0 and green 0, so red becomes 0.
    const Case cases[] = {
        {200, 40, 40, 0, 0, 0, 45},     // c 102, e 7
        {100, 100, 100, 0, 0, 0, 100},  // c 51 < 100: stays
        {100, 100, 100, 0, 0, 50, 115},  {255, 0, 0, 0, 0, 0, 0},
        {200, 40, 40, 0, 255, 0, 45},                                    // only the mask's red byte selects
        {200, 40, 40, 1, 0, 0, 200},     {200, 40, 40, 0, 0, -63, 200},  // c 102 < 40 + 63
        {200, 40, 40, 0, 0, -62, 45},                                    // c 102 >= 40 + 62 and >= 7 + 62
        {255, 255, 255, 0, 0, 255, 255},                                 // 304 / k3 = 296: held at 255
        {0, 200, 255, 0, 0, 255, 242},                                   // c 0 >= 200 - 255: (200 + 49) / k3
    };
    for (const Case& c : cases) {
        Image src(1, 1), mask(1, 1);
        src.at(0, 0)[2] = c.r, src.at(0, 0)[1] = c.g, src.at(0, 0)[0] = c.b;
        // Only the red byte of the mask is set from maskRed; green and blue get maskOther, so the
        // cases show those bytes have no effect.
        mask.at(0, 0)[2] = c.maskRed, mask.at(0, 0)[1] = mask.at(0, 0)[0] = c.maskOther;
        REALobject p = MakePicture(*h, src), m = MakePicture(*h, mask);
        Outcome got = Filter(*h, "RedEyeReductionModule", kRedEyeDecl, p, c.threshold, m, nullptr);
        ASSERT_FALSE(got.nil);
        // The expected image starts from the module's own output. Only its red byte is compared
        // with the reference here; green and blue are checked against the inputs just below.
        Image want = ReferenceRedEye(src, c.threshold, mask, got.img);
        EXPECT_EQ(got.img.at(0, 0)[2], want.at(0, 0)[2]) << int(c.r) << " " << c.threshold;
        EXPECT_EQ(got.img.at(0, 0)[2], c.wantRed) << int(c.r) << " " << c.threshold;
        EXPECT_EQ(got.img.at(0, 0)[1], c.g);
        EXPECT_EQ(got.img.at(0, 0)[0], c.b);
        h->Release(p), h->Release(m);
    }
    EXPECT_HOST_CLEAN(*h);
}

TEST_F(RankOrder, RedEyeMatchesTheReferenceAndRequiresItsMask) {
    uint32_t seed = 500;
    // Thresholds span the full accepted range -255..255 and points inside it.
    for (int depth : {32, 24})
        for (int t : {-255, -40, 0, 84, 255}) {
            Image src = RandomImage(19, 11, seed++);
            Image mask = RandomMask(21, 11, seed++);
            // 56 - depth gives a 24-bit mask for a 32-bit source and a 32-bit mask for a 24-bit
            // source. The mask is two columns wider than the source.
            REALobject p = MakePicture(*h, src, depth), m = MakePicture(*h, mask, 56 - depth);
            Outcome got = Filter(*h, "RedEyeReductionModule", kRedEyeDecl, p, t, m, nullptr);
            ASSERT_FALSE(got.nil);
            EXPECT_EQ(got.depth, depth);
            EXPECT_EQ(FirstDifference(got.img, ReferenceRedEye(src, t, mask, NewPictureBytes(*h, 19, 11, depth))), "")
                << t;
            h->Release(p), h->Release(m);
        }
    auto recorder = std::make_unique<ProgressRecorder>(*h);
    REALobject progress = recorder->object();
    REALobject p = MakePicture(*h, RandomImage(4, 3, 9)), ok = MakePicture(*h, Image(4, 3));
    REALobject shortMask = MakePicture(*h, Image(4, 2)), narrow = MakePicture(*h, Image(3, 3));
    REALobject mask16 = kxhost::NewPicture(*h, 4, 3, 16), deep16 = kxhost::NewPicture(*h, 4, 3, 16);
    REALobject unlockable =
        h->Construct("Picture", "Constructor(width as Integer, height as Integer, Depth as Integer)", 4, 3, 7);
    // The threshold must lie in -255..255 as a full 64-bit value. Unlike the other two filters,
    // red eye returns nil without a mask. It also rejects short, narrow, 16-bit and unlockable
    // masks and 16-bit or unlockable sources.
    const std::tuple<REALobject, int64_t, REALobject> bad[] = {
        {p, 256, ok},     {p, -256, ok},      {p, int64_t(1) << 32, ok},
        {nullptr, 0, ok}, {p, 0, nullptr},    {p, 0, shortMask},
        {p, 0, narrow},   {p, 0, mask16},     {p, 0, unlockable},
        {deep16, 0, ok},  {unlockable, 0, ok}};
    for (auto [pic, t, m] : bad) EXPECT_TRUE(Filter(*h, "RedEyeReductionModule", kRedEyeDecl, pic, t, m, progress).nil);
    EXPECT_TRUE(recorder->calls().empty());
    for (REALobject o : {p, ok, shortMask, narrow, mask16, deep16, unlockable}) h->Release(o);
    recorder.reset();
    EXPECT_HOST_CLEAN(*h);
}

// The kernels straight: any split of the rows (one thread or many) gives the
// reference's bytes, each plane read and written with its own row bytes.
TEST(RankOrderKernels, AnySplitOfRowsGivesTheReference) {
    // Each plane's rows are w * 4 bytes plus padding filled with 0x5A. The three planes get
    // different padding, so a kernel that uses one plane's row bytes to step through another reads
    // or writes the wrong bytes.
    struct Plane {
        std::vector<uint8_t> bytes;
        intptr_t rowBytes;
    };
    auto planeOf = [](const Image& img, int pad) {
        Plane p{std::vector<uint8_t>(size_t(img.w * 4 + pad) * img.h, 0x5A), img.w * 4 + pad};
        for (int y = 0; y < img.h; ++y) std::memcpy(&p.bytes[y * p.rowBytes], img.at(0, y), size_t(img.w) * 4);
        return p;
    };
    auto imageOf = [](const Plane& p, int w, int ht) {
        Image img(w, ht);
        for (int y = 0; y < ht; ++y) std::memcpy(img.at(0, y), &p.bytes[y * p.rowBytes], size_t(w) * 4);
        return img;
    };
    const int w = 67, ht = 45;
    Image src = RandomImage(w, ht, 77, 256), mask = RandomMask(w, ht, 78), init(w, ht, 0x5A);
    std::mt19937 rng(5);
    // Each split: a list of row ranges, run in this order.
    std::vector<std::vector<std::pair<int, int>>> splits = {{{0, ht}}};
    for (int round = 0; round < 3; ++round) {
        std::vector<std::pair<int, int>> ranges;
        for (int y = 0; y < ht;) {
            int end = std::min(ht, y + 1 + static_cast<int>(rng() % 9));
            ranges.emplace_back(y, end);
            y = end;
        }
        std::shuffle(ranges.begin(), ranges.end(), rng);
        splits.push_back(ranges);
    }
    for (bool masked : {false, true})
        for (const auto& split : splits) {
            Plane s = planeOf(src, 8), m = planeOf(mask, 4);
            // Every job type binds to EffectPlanes&, so one lambda fills in the shared plane
            // fields. A fresh destination is made for every run, and the kernel is called on each
            // range of the split in order.
            auto run = [&](EffectPlanes& job, auto kernel) {
                Plane d = planeOf(init, 20);
                job.src = s.bytes.data(), job.srcRowBytes = s.rowBytes;
                job.dst = d.bytes.data(), job.dstRowBytes = d.rowBytes;
                job.mask = masked ? m.bytes.data() : nullptr, job.maskRowBytes = m.rowBytes;
                job.width = w, job.height = ht;
                for (auto [first, end] : split) kernel(first, end);
                // The padding after each row stays untouched.
                for (int y = 0; y < ht; ++y)
                    for (intptr_t i = w * 4; i < d.rowBytes; ++i) EXPECT_EQ(d.bytes[y * d.rowBytes + i], 0x5A);
                return imageOf(d, w, ht);
            };
            for (int64_t method : {0, 1, 2}) {
                // A rank job needs only the method; unlike the other two kernels, it has no plan
                // step.
                RankOrderJob job{};
                job.method = method;
                Image got = run(job, [&](int f, int e) { RankOrderCode(job, f, e); });
                EXPECT_EQ(FirstDifference(got, ReferenceRank(src, method, masked ? &mask : nullptr, init)), "");
            }
            for (int brush : {1, 4}) {
                auto job = std::make_unique<OilPaintJob>();
                job->brushSize = brush, job->smoothness = 60;
                // The oil job is planned after brushSize and smoothness are set and before any
                // rows run.
                PlanOilPaint(*job);
                Image got = run(*job, [&](int f, int e) { OilPaintCode(*job, f, e); });
                EXPECT_EQ(FirstDifference(got, ReferenceOilPaint(src, brush, 60, masked ? &mask : nullptr, init)), "");
            }
            // Red eye is run only with a mask, since its reference reads the mask at every pixel.
            // init is passed as the reference's output so that its unwritten fourth bytes are
            // 0x5A, as in the kernel's destination.
            if (masked) {
                auto job = std::make_unique<RedEyeJob>();
                job->threshold = 30;
                PlanRedEye(*job);
                Image got = run(*job, [&](int f, int e) { RedEyeCode(*job, f, e); });
                EXPECT_EQ(FirstDifference(got, ReferenceRedEye(src, 30, mask, init)), "");
            }
        }
}
