// Shared helpers for tests: hosts loaded with plug-ins, and the host's
// accounting (no lock open, no object or string leaked, no misuse seen).
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// A picture's pixels in plain memory, packed 4 bytes a pixel: blue, green,
// red, fourth byte; for references that compute what an effect must write.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Image(int width, int height, uint8_t fill = 0) : w(width), h(height), px(size_t(width) * height * 4, fill) {}
    uint8_t* at(int x, int y) { return &px[(size_t(y) * w + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

// Random bytes; with few levels, many equal values (ties, majorities).
inline Image RandomImage(int w, int h, uint32_t seed, int levels = 256) {
    std::mt19937 rng(seed);
    Image img(w, h);
    for (auto& b : img.px) b = static_cast<uint8_t>(levels >= 256 ? rng() : rng() % levels * (255 / (levels - 1)));
    return img;
}

// A new picture holding the image's bytes; one reference for the caller.
inline REALobject MakePicture(kxhost::Host& h, const Image& img, int depth = 32) {
    REALobject pic = kxhost::NewPicture(h, img.w, img.h, depth);
    for (int y = 0; y < img.h; ++y) std::memcpy(kxhost::PicturePixel(h, pic, 0, y), img.at(0, y), size_t(img.w) * 4);
    cairo_surface_mark_dirty(kxhost::PictureSurface(h, pic));
    return pic;
}

inline Image ReadPicture(kxhost::Host& h, REALobject pic) {
    cairo_surface_t* s = kxhost::PictureSurface(h, pic);
    Image img(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    for (int y = 0; y < img.h; ++y) std::memcpy(img.at(0, y), kxhost::PicturePixel(h, pic, 0, y), size_t(img.w) * 4);
    return img;
}

// What a new picture of this size holds before an effect writes it.
inline Image NewPictureBytes(kxhost::Host& h, int w, int ht, int depth = 32) {
    REALobject pic = kxhost::NewPicture(h, w, ht, depth);
    Image img = ReadPicture(h, pic);
    h.Release(pic);
    return img;
}

// The first differing byte, or "" when equal.
inline std::string FirstDifference(const Image& got, const Image& want) {
    if (got.w != want.w || got.h != want.h) return "size differs";
    for (int y = 0; y < got.h; ++y)
        for (int x = 0; x < got.w; ++x)
            for (int k = 0; k < 4; ++k)
                if (got.at(x, y)[k] != want.at(x, y)[k]) {
                    char text[80];
                    std::snprintf(text, sizeof text, "(%d,%d) byte %d: %d, want %d", x, y, k, got.at(x, y)[k],
                                  want.at(x, y)[k]);
                    return text;
                }
    return "";
}

#define EXPECT_HOST_CLEAN(h) EXPECT_EQ(::kxtest::AccountingReport(h), "")

}  // namespace kxtest
