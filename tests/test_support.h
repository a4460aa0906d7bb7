// Shared helpers for tests: hosts loaded with plug-ins, and the host's
// accounting (no lock open, no object or string leaked, no misuse seen).
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <cstdlib>
#include <random>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/mp_image_filter.h"
#include "host/host.h"
#include "host/picture.h"

namespace kxtest {

// A host of the given version with the named plug-ins loaded, in order.
inline std::unique_ptr<kxhost::Host> MakeHost(std::initializer_list<const char*> plugins, double version = 2019.0,
                                              bool versionEntry = true) {
    kxhost::HostOptions options;
    options.version = version;
    options.versionEntry = versionEntry;
    auto h = std::make_unique<kxhost::Host>(options);
    for (const char* p : plugins) EXPECT_TRUE(h->Load(p)) << "cannot load " << p;
    return h;
}

// Pixel (x, y) of a picture as one word: blue in the low byte, then green,
// red and the fourth byte.
inline uint32_t PixelWord(kxhost::Host& h, REALobject pic, int x, int y) {
    uint32_t v;
    std::memcpy(&v, kxhost::PicturePixel(h, pic, x, y), 4);
    return v;
}

// Writes pixel (x, y) as one word, and tells cairo the surface changed.
inline void SetPixelWord(kxhost::Host& h, REALobject pic, int x, int y, uint32_t v) {
    std::memcpy(kxhost::PicturePixel(h, pic, x, y), &v, 4);
    cairo_surface_mark_dirty(kxhost::PictureSurface(h, pic));
}

// A picture of random pixel words, all four bytes. With `blackWhite` (for
// masks), a share of the pixels pure black or pure white, the two mask values
// with rules of their own.
inline REALobject NoisePicture(kxhost::Host& h, int w, int ht, uint32_t seed, int depth = 32, bool blackWhite = false) {
    REALobject pic = kxhost::NewPicture(h, w, ht, depth);
    std::mt19937 rng(seed);
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = rng();
            if (blackWhite && v % 3 == 0) v = (v & 8) ? 0xFFFFFFFFu : 0xFF000000u;
            SetPixelWord(h, pic, x, y, v);
        }
    return pic;
}

inline int Width(kxhost::Host& h, REALobject pic) {
    return cairo_image_surface_get_width(kxhost::PictureSurface(h, pic));
}
inline int Height(kxhost::Host& h, REALobject pic) {
    return cairo_image_surface_get_height(kxhost::PictureSurface(h, pic));
}

// The image-filter base class's slots of a class-style effect object.
inline MPImageFilterData* Filter(kxhost::Host& h, REALobject effect) {
    return h.DataAs<MPImageFilterData>(effect, "MPImageFilter");
}

// A picture with every pixel word `v`.
inline REALobject FilledPicture(kxhost::Host& h, int w, int ht, uint32_t v, int depth = 32) {
    REALobject pic = kxhost::NewPicture(h, w, ht, depth);
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x) SetPixelWord(h, pic, x, y, v);
    return pic;
}

// The effects' mask mix: a black mask pixel keeps the effect word; otherwise
// red, green and blue become (m * s + (255 - m) * e) >> 8, and the fourth
// byte stays the effect's.
inline uint32_t MaskMix(uint32_t effect, uint32_t source, uint32_t mask) {
    if ((mask & 0xFFFFFF) == 0) return effect;
    uint32_t out = effect & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t m = (mask >> shift) & 255, s = (source >> shift) & 255, e = (effect >> shift) & 255;
        out |= ((m * s + (255 - m) * e) >> 8) << shift;
    }
    return out;
}

// Empty when the host is clean: no picture lock open, no object alive beyond
// `allowedObjects`, no extra counter above zero, no misuse recorded.
inline std::string AccountingReport(const kxhost::Host& h, int64_t allowedObjects = 0) {
    std::string report;
    if (h.OpenPictureLocks() != 0) report += "open picture locks: " + std::to_string(h.OpenPictureLocks()) + "\n";
    if (h.LiveObjects() != allowedObjects) {
        report += "live objects: " + std::to_string(h.LiveObjects()) + " (";
        for (const auto& [cls, n] : h.LiveObjectsByClass()) report += cls + " " + std::to_string(n) + " ";
        report += ")\n";
    }
    for (const auto& [name, n] : h.ExtraLiveCounts())
        if (n != 0) report += "live " + name + ": " + std::to_string(n) + "\n";
    for (const auto& f : h.faults()) report += "fault: " + f + "\n";
    return report;
}

// A Xojo object with "OnProgress(value as Integer,total as Integer)" that
// records every call it gets, and whether each came on the thread that made
// it. Holds one reference until destroyed.
class ProgressRecorder {
   public:
    using Call = std::pair<int64_t, int64_t>;  // (value, total)

    explicit ProgressRecorder(kxhost::Host& h) : h_(h), thread_(std::this_thread::get_id()) {
        if (!h.FindClass(ClassDef().name)) h.RegisterClassFromPlugin(&ClassDef());
        object_ = h.NewInstance(ClassDef().name);
        *ClassData<ProgressRecorder*>(object_, &ClassDef()) = this;
    }
    ~ProgressRecorder() { h_.Release(object_); }
    ProgressRecorder(const ProgressRecorder&) = delete;
    ProgressRecorder& operator=(const ProgressRecorder&) = delete;

    REALobject object() const { return object_; }
    const std::vector<Call>& calls() const { return calls_; }
    bool allOnCallingThread() const { return allOnThread_; }
    void clear() { calls_.clear(); }
    // Run inside every call, after it is recorded (what Xojo code could do
    // from its handler).
    std::function<void(const Call&)> onCall;

   private:
    static void OnProgress(REALobject o, RBInteger value, RBInteger total) {
        ProgressRecorder* self = *ClassData<ProgressRecorder*>(o, &ClassDef());
        self->calls_.emplace_back(value, total);
        if (std::this_thread::get_id() != self->thread_) self->allOnThread_ = false;
        if (self->onCall) self->onCall(self->calls_.back());
    }
    static REALclassDefinition& ClassDef() {
        static const REALmethodDefinition methods[] = {
            {(REALproc)OnProgress, nullptr, "OnProgress(value as Integer,total as Integer)", 0, 0, nullptr},
        };
        static REALclassDefinition def = {.version = kCurrentREALControlVersion,
                                          .name = "KxTestProgress",
                                          .dataSize = sizeof(ProgressRecorder*),
                                          .methods = methods,
                                          .methodCount = 1};
        return def;
    }

    kxhost::Host& h_;
    std::thread::id thread_;
    REALobject object_ = nullptr;
    std::vector<Call> calls_;
    bool allOnThread_ = true;
};

// Keeps KX_THREADS at a value for the plug-in copies a host loads in scope
// (each copy reads it once, on its first run), and restores it after.
class ThreadCount {
   public:
    explicit ThreadCount(const char* n) {
        if (const char* old = std::getenv("KX_THREADS")) old_ = old, had_ = true;
        setenv("KX_THREADS", n, 1);
    }
    ~ThreadCount() {
        if (had_)
            setenv("KX_THREADS", old_.c_str(), 1);
        else
            unsetenv("KX_THREADS");
    }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

   private:
    std::string old_;
    bool had_ = false;
};

#define EXPECT_HOST_CLEAN(h) EXPECT_EQ(::kxtest::AccountingReport(h), "")

}  // namespace kxtest
