// One host, many threads: effects and value classes called at once from
// several threads of one process, as Xojo code may, give the bytes they give
// on one thread, and the host's accounting ends clean.
#include <atomic>
#include <barrier>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/graphics.h"
#include "host/picture.h"
#include "host/strings.h"
#include "test_support.h"

namespace {

using kxhost::Host;
using kxhost::Ref;
using kxhost::Value;

// Eight threads share one host; the start barrier below is sized by this count, so every thread
// must reach it before any job runs.
constexpr int kThreads = 8;
// Each thread walks the whole job list this many times, so each job runs kThreads * kRounds times
// against the shared host.
constexpr int kRounds = 3;

// Shared by every thread, read only: the effects lock them at the same time.
struct Inputs {
    // MakeInputs fills this with a 320x240 noise picture of seed 1; the mask is the same size with
    // seed 2, so the two differ pixel by pixel.
    REALobject source;  // large enough for the row pool to split it
    REALobject mask;
    // 72x54 noise picture of seed 3, used by TrimEffect and RawBitmapConverter.
    REALobject small;  // for the slower calls
};

// A picture a call returned, as text: its size and every byte, or "nil";
// drops the reference it came with.
std::string Bytes(Host& h, Value result) {
    // The result goes into a Ref before the nil check, so the reference is dropped on the "nil"
    // path as well as after the bytes are read.
    Ref pic(h, result);
    if (!pic) return "nil";
    cairo_surface_t* s = kxhost::PictureSurface(h, pic);
    // Cairo requires a flush before the image data is read directly, so that pending drawing on
    // the surface is in memory.
    cairo_surface_flush(s);
    // The size prefix, e.g. "320x240:", makes two results of different shapes differ even if their
    // pixel bytes happened to match.
    const int w = cairo_image_surface_get_width(s), ht = cairo_image_surface_get_height(s);
    std::string out = std::to_string(w) + "x" + std::to_string(ht) + ":";
    // Only w * 4 bytes of each row are copied, not the whole stride, so padding at row ends never
    // enters the comparison; a 72-wide picture gives 288 bytes per row.
    for (int y = 0; y < ht; ++y) {
        const char* row = reinterpret_cast<const char*>(cairo_image_surface_get_data(s)) +
                          static_cast<size_t>(y) * cairo_image_surface_get_stride(s);
        out.append(row, static_cast<size_t>(w) * 4);
    }
    return out;
}

// std::to_string prints six decimals, e.g. 2.5 gives "2.500000;", and the ';' keeps values
// appended one after another from running together.
std::string Number(Value v) { return std::to_string(v.Real()) + ";"; }

// Returns a new PolygonF with the corners added in the given order; the caller owns the reference
// and every caller wraps it in a Ref at once.
REALobject Polygon(Host& h, std::initializer_list<std::pair<float, float>> corners) {
    REALobject p = h.NewInstance("PolygonF");
    for (auto [x, y] : corners) h.Call(p, "Add(x as Single,y as Single)", x, y);
    return p;
}

// A job pairs a name, used only in failure messages, with a function that turns one call's result
// into a string to compare byte for byte.
struct Job {
    const char* name;
    std::function<std::string(Host&, const Inputs&)> run;
};

// The function-local static is built once even if threads call Jobs() at the same time, and is
// only read after that.
const std::vector<Job>& Jobs() {
    static const std::vector<Job> jobs = {
        {"Wave",
         [](Host& h, const Inputs& in) {
             // A recorder per call; appending each recorded value/total pair in order makes the
             // progress sequence part of the compared output, not only the picture.
             kxtest::ProgressRecorder progress(h);
             std::string out = Bytes(h, h.CallModule("WaveModule",
                                                     "Wave(src as Picture,waves as Double,backColor as Color,mask as "
                                                     "Picture,progress as IProgressHandler) as Picture",
                                                     in.source, 6.5, 0x00336699u, in.mask, progress.object()));
             for (auto [value, total] : progress.calls()) out += std::to_string(value) + "/" + std::to_string(total);
             return out;
         }},
        {"Pixelate",
         [](Host& h, const Inputs& in) {
             // Null mask and progress take the path without either, unlike Wave, which passes
             // both.
             return Bytes(h,
                          h.CallModule("PixelateModule",
                                       "Pixelate(src as Picture,pixelSize as Integer,renderGrid as Boolean,gridColor "
                                       "as Color,mask as Picture,progress as IProgressHandler) as Picture",
                                       in.source, 7, true, 0x00FF0000u, nullptr, nullptr));
         }},
        {"RankOrderFilter",
         [](Host& h, const Inputs& in) {
             return Bytes(h, h.CallModule("RankOrderModule",
                                          "RankOrderFilter(p as Picture,method as Integer,mask as Picture,progress as "
                                          "IProgressHandler) as Picture",
                                          in.source, 2, in.mask, nullptr));
         }},
        {"OilPaintFilter",
         [](Host& h, const Inputs& in) {
             return Bytes(h, h.CallModule("OilPaintFilterModule",
                                          "OilPaintFilter(p as Picture,brushSize as Integer,smoothness as Integer,mask "
                                          "as Picture,progress as IProgressHandler) as Picture",
                                          in.source, 2, 20, nullptr, nullptr));
         }},
        {"RedEyeReduction",
         [](Host& h, const Inputs& in) {
             return Bytes(h,
                          h.CallModule("RedEyeReductionModule",
                                       "RedEyeReduction(p as Picture,threshold as Integer,mask as Picture,progress as "
                                       "IProgressHandler) as Picture",
                                       in.source, 40, in.mask, nullptr));
         }},
        {"Twirl",
         [](Host& h, const Inputs& in) {
             return Bytes(h, h.CallModule("TwirlModule",
                                          "Twirl(src as Picture,angle as Double,mask as Picture,progress as "
                                          "IProgressHandler) as Picture",
                                          in.source, 125.0, in.mask, nullptr));
         }},
        {"SurfaceWave",
         [](Host& h, const Inputs& in) {
             return Bytes(h, h.CallModule("SurfaceWaveModule",
                                          "SurfaceWave(src as Picture,waves as Double,mask as Picture,progress as "
                                          "IProgressHandler) as Picture",
                                          in.source, 9.0, nullptr, nullptr));
         }},
        {"PageCurl",
         [](Host& h, const Inputs& in) {
             // Rect and params are held in Refs so both are released when the lambda returns,
             // after PageCurl has used them, which keeps the host's accounting balanced for the
             // clean check.
             Ref selection(
                 h, h.Construct("Rect", "Constructor(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)", 20, 10,
                                300, 230));
             Ref params(h, h.Construct("PageCurlParams",
                                       "Constructor(opacity as Double,horizontal as Boolean,selection as Rect,progress "
                                       "as IProgressHandler)",
                                       0.6, false, selection.get(), nullptr));
             return Bytes(h, h.CallModule("PageCurlModule",
                                          "PageCurl(src as Picture,cornerNumber as Integer,params as PageCurlParams) "
                                          "as Picture",
                                          in.source, 2, params.get()));
         }},
        {"BarrelDistortion",
         [](Host& h, const Inputs& in) {
             // Each call makes its own instance, so the properties set here are never shared with,
             // or overwritten by, another thread.
             Ref barrel(h, h.NewInstance("BarrelDistortion"));
             h.Set(barrel, "Distortion", 0.35);
             h.Set(barrel, "Interpolate", true);
             h.Set(barrel, "VerticalKeystone", 0.2);
             return Bytes(h, h.Call(barrel, "ApplyEffect(src as Picture, progress as IProgressHandler) as Picture",
                                    in.source, nullptr));
         }},
        {"PolarCoordinatesEffect",
         [](Host& h, const Inputs& in) {
             Ref polar(h, h.NewInstance("PolarCoordinatesEffect"));
             return Bytes(h, h.Call(polar,
                                    "Apply(src as Picture,rectangularToPolar as Boolean,flipMapping as Boolean,"
                                    "backColor as Color) as Picture",
                                    in.source, true, false, 0x00204060u));
         }},
        {"InterlaceEffect",
         [](Host& h, const Inputs& in) {
             Ref interlace(h, h.NewInstance("InterlaceEffect"));
             return Bytes(h, h.Call(interlace,
                                    "Apply(source as Picture,horizontal as Integer,vertical as Integer,backColor as "
                                    "Color,mask as Picture) as Picture",
                                    in.source, 1, 2, 0x00A0B0C0u, in.mask));
         }},
        {"TrimEffect",
         [](Host& h, const Inputs& in) {
             // Trim runs on the small picture; the bounds read next come from this same instance,
             // so they must be asked for after Apply and reflect only this call.
             Ref trim(h, h.NewInstance("TrimEffect"));
             std::string out = Bytes(
                 h, h.Call(trim, "Apply(source as Picture,trimColor as Color,edgePixelCount as Integer) as Picture",
                           in.small, 0x00000000u, 2));
             Ref bounds(h, h.Call(trim, "GetLastTrimBounds() as Rect"));
             // Edges are appended in Left, Top, Right, Bottom order, so a change in any one edge
             // changes the string.
             for (const char* edge : {"Left", "Top", "Right", "Bottom"}) out += Number(h.Get(bounds, edge));
             return out;
         }},
        {"NTSCColorFilter",
         [](Host& h, const Inputs& in) {
             Ref filter(h, h.NewInstance("NTSCColorFilter"));
             return Bytes(h, h.Call(filter, "Apply(source as Picture,mask as Picture) as Picture", in.source, in.mask));
         }},
        {"ShapeDistortEffect",
         [](Host& h, const Inputs& in) {
             Ref effect(h, h.NewInstance("ShapeDistortEffect"));
             // The polygon returned by the helper is put straight into a Ref so it is released
             // with the effect.
             Ref poly(h, Polygon(h, {{14, 3}, {300, 29}, {281, 250}, {2, 221}}));
             return Bytes(
                 h, h.Call(effect, "Apply(source as Picture,polygon as PolygonF) as Picture", in.source, poly.get()));
         }},
        {"RawBitmapConverter",
         [](Host& h, const Inputs& in) {
             // FromPicture converts the small picture; the fill, the single-pixel write and the
             // read that follow must stay in this order, because the read at (5,5) falls inside
             // the filled rectangle starting at (3,4).
             Ref raw(h, h.CallShared("RawBitmapConverter", "FromPicture(image as Picture) as RawBitmap", in.small));
             h.Call(raw, "FillRect(x as Integer, y as Integer,width as Integer, height as Integer, fillColor as Color)",
                    3, 4, 9, 7, 0x20A0B0C0u);
             // Assign calls the setter form of Pixel: the new colour comes first, then the x, y
             // arguments, here writing pixel (1,1).
             h.Assign(raw, "Pixel(x as Integer, y as Integer) as Color", Value(0x00010203u), 1, 1);
             std::string out = Number(h.Call(raw, "Pixel(x as Integer, y as Integer) as Color", 5, 5));
             return out + Bytes(h, h.CallShared("RawBitmapConverter",
                                                "ToPicture(image as RawBitmap, favorAlphaChannelOverMask as Boolean = "
                                                "false) as Picture",
                                                raw.get(), true));
         }},
        {"Graphics",
         [](Host& h, const Inputs&) {
             // A 40x30 picture is drawn on through its Graphics object, so the drawing calls run
             // concurrently, not only the effects.
             Ref pic(h, kxhost::NewPicture(h, 40, 30, 32));
             Ref g(h, h.Get(pic, "Graphics"));
             Ref rect(h, h.Construct("RectF", "Constructor(x1 as Single,y1 as Single,x2 as Single,y2 as Single)", 2.5f,
                                     3.0f, 30.0f, 20.5f));
             h.Call(rect, "Draw(g as Graphics)", g.get());
             Ref poly(h, Polygon(h, {{5, 5}, {35, 8}, {20, 28}}));
             h.Call(poly, "Fill(g as Graphics)", g.get());
             // release() hands the picture's reference to Bytes, whose own Ref drops it; the Ref
             // here must not release it as well.
             return Bytes(h, Value(pic.release()));
         }},
        {"Geometry",
         [](Host& h, const Inputs&) {
             // Five corners, one at negative x, so Area, Contains, the centroid and the bounds are
             // all checked on one shape.
             Ref poly(h, Polygon(h, {{0, 0}, {10, 0}, {12, 7}, {3, 9}, {-2, 4}}));
             std::string out = Number(h.Call(poly, "Area() as Single"));
             out += Number(h.Call(poly, "Contains(x as Single, y as Single) as Boolean", 4.0f, 4.0f));
             Ref centre(h, h.Call(poly, "FindCentroid() as PointF"));
             // The string result is passed through TakeString rather than a Ref, and ';' is
             // appended to match Number's separator.
             out += kxhost::TakeString(h, h.Call(centre, "Operator_Convert() as String")) + ";";
             Ref bounds(h, h.Call(poly, "Bounds() as RectF"));
             for (const char* edge : {"Left", "Top", "Right", "Bottom"}) out += Number(h.Get(bounds, edge));
             Ref a(h, h.Construct("VectorF_3D", "Constructor(x as Single,y as Single,z as Single)", 1.0f, 2.0f, 3.0f));
             Ref b(h, h.Construct("VectorF_3D", "Constructor(x as Single,y as Single,z as Single)", -4.0f, 5.0f, 0.5f));
             Ref sum(h, h.Call(a, "Operator_Add(rval as VectorF_3D) as VectorF_3D", b.get()));
             // Normalize changes sum in place, so the components read next are the normalized
             // ones.
             h.Call(sum, "Normalize()");
             for (const char* axis : {"x", "y", "z"}) out += Number(h.Get(sum, axis));
             out += Number(h.Call(a, "Angle(v as VectorF_3D) as Single", b.get()));
             // Two overlapping rectangles, one reaching negative x, whose union's four edges are
             // appended as numbers.
             Ref r1(h, h.Construct("Rect", "Constructor(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)", 1, 2,
                                   8, 9));
             Ref r2(h, h.Construct("Rect", "Constructor(x1 as Integer,y1 as Integer,x2 as Integer,y2 as Integer)", -3,
                                   5, 4, 12));
             Ref both(h, h.Call(r1, "Union(r2 as Rect) as Rect", r2.get()));
             for (const char* edge : {"Left", "Top", "Right", "Bottom"}) out += Number(h.Get(both, edge));
             return out;
         }},
    };
    return jobs;
}

// Every call builds a fresh host with the same plug-in list, so the one-thread run and the
// threaded run each start with empty first-use caches.
std::unique_ptr<Host> ThreadsHost() {
    return kxtest::MakeHost({"MPImageFilter", "KxLGInterfaces", "KxStreamInterfaces", "Brisca128", "KxPointRectF",
                             "KxLinePolygonF", "KxTypesF3", "KxRawBitmap", "KxRawBitmapConverter", "KxWaveEffects",
                             "KxRankOrder", "KxTrimNTSC", "KxPolyD", "KxDistortEffects", "KxEffects4", "KxEffects5",
                             "KxPageCurl"});
}

// The braced initializer fills Inputs in field order: source, mask, small.
Inputs MakeInputs(Host& h) {
    return {kxtest::NoisePicture(h, 320, 240, 1), kxtest::NoisePicture(h, 320, 240, 2), kxtest::NoisePicture(h, 72, 54, 3)};
}

// Drops the one reference each input picture holds; call it only after every job using the inputs
// has finished.
void ReleaseInputs(Host& h, const Inputs& in) {
    for (REALobject pic : {in.source, in.mask, in.small}) h.Release(pic);
}

}  // namespace

// The threads make the first calls into their host's plug-in copies too, so
// that caches filled on first use are filled by several threads at once.
TEST(HostThreads, EffectsAndValueClassesFromManyThreadsGiveTheOneThreadBytes) {
    // want[j] holds the one-thread result of Jobs()[j], and the threads index it the same way.
    std::vector<std::string> want;
    {
        // The reference host lives in its own scope and is destroyed before the threaded host is
        // built, so the two share no state.
        auto one = ThreadsHost();
        Inputs in = MakeInputs(*one);
        for (const Job& job : Jobs()) {
            want.push_back(job.run(*one, in));
            // A job that returned nil would compare equal to itself on every thread, so a nil
            // result is flagged here.
            EXPECT_NE(want.back().substr(0, 3), "nil") << job.name;
        }
        ReleaseInputs(*one, in);
        // The graphics-call record is cleared after the last job and before the clean check.
        kxhost::ClearGraphicsCalls(*one);
        EXPECT_HOST_CLEAN(*one);
    }

    auto h = ThreadsHost();
    Inputs in = MakeInputs(*h);
    { kxtest::ProgressRecorder registersItsClass(*h); }

    std::mutex mismatchesMutex;
    std::vector<std::string> mismatches;
    // Sized to kThreads, so no thread passes arrive_and_wait until all eight have arrived, and
    // their first calls overlap.
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // All threads make the same first calls at once; later rounds walk
            // the jobs from different starts, so that different effects run
            // side by side.
            const size_t n = Jobs().size();
            for (int round = 0; round < kRounds; ++round)
                for (size_t k = 0; k < n; ++k) {
                    // Round 0 starts every thread at job 0; later rounds start thread t at job 3t.
                    // With 17 jobs, thread 2 begins round 1 at job 6 (SurfaceWave) and thread 7 at
                    // job 4 (RedEyeReduction).
                    size_t j = (k + (round == 0 ? 0 : static_cast<size_t>(t) * 3)) % n;
                    // want and in are only read while the threads run, so they need no lock; only
                    // the mismatch list does.
                    if (Jobs()[j].run(*h, in) == want[j]) continue;
                    std::lock_guard<std::mutex> lock(mismatchesMutex);
                    mismatches.push_back(std::string(Jobs()[j].name) + " on thread " + std::to_string(t));
                }
        });
    for (auto& t : threads) t.join();
    // Comparing with an empty vector makes a failure print every mismatching job and thread.
    EXPECT_EQ(mismatches, std::vector<std::string>{});

    // The inputs are released only after every thread has been joined.
    ReleaseInputs(*h, in);
    kxhost::ClearGraphicsCalls(*h);
    EXPECT_HOST_CLEAN(*h);
}

// Misuse from many threads at once is recorded, never a crash: of sixteen
// releases racing on an object that holds eight references, eight free it
// (once) and eight are recorded as faults.
TEST(HostThreads, RacingReleasesFreeOnceAndRecordEveryExtraOne) {
    // A bare host with no plug-ins; only its reference accounting is under test.
    Host h;
    // Each race leaves kReleasers - kRefs extra releases: 16 - 8 = 8 per race, 1600 over 200
    // races.
    constexpr int kRaces = 200, kRefs = 8, kReleasers = 16;
    std::atomic<REALobject> target{nullptr};
    // Both barriers count the main thread too, so it takes part in every race step.
    std::barrier ready(kReleasers + 1), done(kReleasers + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kReleasers; ++t)
        threads.emplace_back([&] {
            // Each worker calls the entry point the way a plug-in would, not through Host's own
            // methods.
            auto unlock = reinterpret_cast<void (*)(REALobject)>(h.Entry("REALUnlockObject"));
            // The scope binds this thread's calls to h for the whole loop.
            Host::ActiveScope scope(&h);
            for (int race = 0; race < kRaces; ++race) {
                // The main thread stores the target before it arrives at ready, so every worker
                // loads this race's object, never the previous one.
                ready.arrive_and_wait();
                unlock(target.load());
                // The main thread waits at done until all sixteen unlocks have returned before it
                // makes the next object.
                done.arrive_and_wait();
            }
        });
    for (int race = 0; race < kRaces; ++race) {
        // The new picture starts with one reference and the loop adds seven (i = 1 to 7), giving
        // kRefs = 8.
        REALobject o = kxhost::NewPicture(h, 3, 2);
        for (int i = 1; i < kRefs; ++i) h.Retain(o);
        target.store(o);
        ready.arrive_and_wait();
        done.arrive_and_wait();
    }
    for (auto& t : threads) t.join();
    // Every race's picture must have been freed exactly once by its eight valid releases.
    EXPECT_EQ(h.LiveObjects(), 0);
    // 200 races times 8 extra releases expects 1600 recorded faults.
    EXPECT_EQ(h.faults().size(), static_cast<size_t>(kRaces * (kReleasers - kRefs)));
    for (const std::string& f : h.faults())
        EXPECT_TRUE(f.find("REALUnlockObject") != std::string::npos || f.find("release of an object") == 0) << f;
}
