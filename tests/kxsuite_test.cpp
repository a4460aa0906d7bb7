// The main job as a user meets it: `kxsuite help`, `kxsuite apply` with good
// and bad command lines, transparent PNGs, and the gallery.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/picture.h"
#include "test_support.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/runner.h"

// The sample picture and the contact sheet draw text through cairo, whose
// font lookup leaves fontconfig's caches allocated until the process ends.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    // LeakSanitizer reads the string this hook returns as its suppression list, one rule per line;
    // this single rule drops any leak whose allocation stack passes through the fontconfig shared
    // library, so the process-lifetime caches do not fail the run.
    return "leak:libfontconfig.so\n";
}

namespace {

namespace fs = std::filesystem;
using kxhost::Host;

// Text written to a FILE* while `run` runs.
struct Captured {
    int status = 0;
    std::string out, log;
};

// Capture calls `run` with two in-memory streams, one for output and one for the log, and returns
// its int status together with everything written to each stream.
template <class Run>
Captured Capture(Run run) {
    char *outText = nullptr, *logText = nullptr;
    size_t outSize = 0, logSize = 0;
    // open_memstream allocates and grows its own buffer, and the caller must free it; it reports
    // the buffer's address and length through the two pointer arguments.
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* log = open_memstream(&logText, &logSize);
    Captured c;
    c.status = run(out, log);
    // The buffer pointer and size are only certain to be current after the stream is flushed or
    // closed, so both streams are closed before their text is copied.
    std::fclose(out);
    std::fclose(log);
    // The copy uses the reported size rather than a terminating NUL, so any NUL bytes that were
    // written are kept.
    c.out.assign(outText, outSize);
    c.log.assign(logText, logSize);
    std::free(outText);
    std::free(logText);
    return c;
}

// The arguments follow the command line after `kxsuite apply`: effect, input PNG, output PNG, then
// key=value pairs.
Captured Apply(Host& h, const std::vector<std::string>& args) {
    return Capture([&](std::FILE* out, std::FILE* log) { return kxgallery::RunApply(h, args, out, log); });
}

// A PNG of straight (not premultiplied) RGBA pixels, written through cairo.
struct Rgba {
    uint8_t r, g, b, a;
};

// The pixels are read row-major, so `pixels` must hold at least width * height entries.
void WritePng(const std::string& path, int width, int height, const std::vector<Rgba>& pixels) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    uint8_t* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba& p = pixels[static_cast<size_t>(y) * width + x];
            uint8_t* o = data + y * cairo_image_surface_get_stride(s) + 4 * x;
            // cairo's ARGB32 is premultiplied, and on a little-endian machine its bytes run B, G,
            // R, A; each channel is scaled by alpha and rounded to nearest, e.g. r=200, a=128
            // gives (25600+127)/255 = 100.
            o[0] = static_cast<uint8_t>((p.b * p.a + 127) / 255);
            o[1] = static_cast<uint8_t>((p.g * p.a + 127) / 255);
            o[2] = static_cast<uint8_t>((p.r * p.a + 127) / 255);
            o[3] = p.a;
        }
    // The pixels were written straight into cairo's buffer, so the surface has to be marked dirty
    // before cairo reads it for the PNG.
    cairo_surface_mark_dirty(s);
    // A failed ASSERT here fails the test and returns from WritePng at once.
    ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
}

// A PNG read back: its format and its pixels, straight, as cairo rounds them.
struct ReadBack {
    bool hasAlpha = false;
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
};

ReadBack ReadPng(const std::string& path) {
    ReadBack r;
    // cairo returns a surface object even when loading fails, and its status is checked, so the
    // surface is destroyed on both paths.
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << path;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        // Only an ARGB32 surface has a meaningful fourth byte; for any other format alpha is taken
        // as 255, so the pixel reads as opaque.
        r.hasAlpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
        r.width = cairo_image_surface_get_width(s);
        r.height = cairo_image_surface_get_height(s);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const uint8_t* p = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x;
                const unsigned a = r.hasAlpha ? p[3] : 255;
                // This undoes premultiplication with rounding to nearest, and gives 0 for alpha 0
                // to avoid dividing by zero; e.g. c=100, a=128 gives (25500+64)/128 = 199, one
                // short of the 200 that WritePng stored, which is why later checks allow a
                // tolerance.
                auto straight = [&](uint8_t c) { return static_cast<uint8_t>(a ? (c * 255 + a / 2) / a : 0); };
                // The bytes are B, G, R, A in memory, so p[2] is red and p[0] is blue.
                r.pixels.push_back({straight(p[2]), straight(p[1]), straight(p[0]), static_cast<uint8_t>(a)});
            }
    }
    cairo_surface_destroy(s);
    return r;
}

// A PNG's four-byte number, most significant byte first.
std::string BigEndian(uint32_t v) {
    // Each shift keeps only the low byte once it is narrowed to char; e.g. 48 becomes three zero
    // bytes and then a byte of 48.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Bytes of a PNG chunk: length, type, data and the CRC-32 of type and data.
std::string Chunk(const std::string& type, const std::string& data) {
    // The CRC register starts at all ones and is inverted at the end. For each bit, `0u - (crc &
    // 1)` is all ones when the low bit is set and zero otherwise, so the polynomial is XORed in
    // only on set bits, with no branch.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : type + data) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    // As PNG requires, the length counts only the data, and the CRC covers the type and the data
    // but not the length.
    return BigEndian(static_cast<uint32_t>(data.size())) + type + data + BigEndian(~crc);
}

// A well-formed PNG header (8-bit RGB) claiming `width` x `height`, with no
// pixel data: what an oversized or empty picture's file starts with.
void WriteHeaderOnlyPng(const std::string& path, uint32_t width, uint32_t height) {
    // The IHDR data is the width and height, then bit depth 8, colour type 2 and zero compression,
    // filter and interlace bytes. The braced list makes a five-character string, so its zero bytes
    // are kept.
    const std::string ihdr = BigEndian(width) + BigEndian(height) + std::string{8, 2, 0, 0, 0};
    // No IDAT chunk is written, so whatever the tests expect from these files has to come from the
    // header's size alone.
    std::ofstream(path, std::ios::binary) << "\x89PNG\r\n\x1a\n" << Chunk("IHDR", ihdr) << Chunk("IEND", "");
}

class KxSuiteTest : public ::testing::Test {
 protected:
    void SetUp() override {
        // The pid and the test name make each test's directory unique, so parallel runs and
        // separate tests do not share files.
        dir_ = fs::temp_directory_path() / ("kxsuite_test_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        h_.LoadAll();
        // The sample is 96 x 64 and the mask 8 x 8, the sizes the "mask is smaller than the
        // picture" messages quote.
        kxhost::Ref sample(h_, kxgallery::SamplePicture(h_, kWidth, kHeight));
        kxhost::Ref small(h_, kxgallery::SampleMask(h_, 8, 8));
        ASSERT_TRUE(kxhost::SavePNG(h_, sample, Path("in.png")));
        ASSERT_TRUE(kxhost::SavePNG(h_, small, Path("small-mask.png")));
        std::ofstream(Path("not-a.png")) << "plain text, not a picture\n";
        std::ifstream png(Path("in.png"), std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
        // Keeping only the first half of in.png's bytes ends the file in the middle of its data,
        // which the reader reports as "cut short".
        std::ofstream(Path("truncated.png"), std::ios::binary) << whole.substr(0, whole.size() / 2);
        // The pixel data's checksum changed by one bit.
        std::string damaged = whole;
        // The first "IDAT" is taken as the chunk type. The four bytes before it are its big-endian
        // length, and the CRC starts right after the data at idat + 4 + length; e.g. with "IDAT"
        // at 37 and length 1000, byte 1041 is flipped.
        const size_t idat = damaged.find("IDAT");
        ASSERT_TRUE(idat != std::string::npos && idat >= 4);
        size_t length = 0;
        for (size_t i = idat - 4; i < idat; ++i) length = length << 8 | static_cast<unsigned char>(damaged[i]);
        // This confirms the CRC byte lies inside the file before it is changed.
        ASSERT_LT(idat + 4 + length, damaged.size());
        damaged[idat + 4 + length] ^= 0x10;
        std::ofstream(Path("damaged.png"), std::ios::binary) << damaged;
        // These headers give a zero width, 100000 x 100000 (past the 32767 limit the messages
        // quote), and 2^31 = 2147483648 wide, which does not fit in a signed 32-bit int.
        WriteHeaderOnlyPng(Path("zero-wide.png"), 0, 48);
        WriteHeaderOnlyPng(Path("huge.png"), 100000, 100000);
        WriteHeaderOnlyPng(Path("wide.png"), 1u << 31, 1);
    }
    void TearDown() override {
        // The host is checked after every test, and then the directory and every file a test wrote
        // are removed.
        EXPECT_HOST_CLEAN(h_);
        fs::remove_all(dir_);
    }
    // Path("") yields the test directory itself, which some cases use as an input or output that
    // is a directory.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    static constexpr int kWidth = 96, kHeight = 64;
    Host h_;
    fs::path dir_;
};

TEST_F(KxSuiteTest, ApplyAnswersEveryCommandLineWithAStatusAndAReason) {
    struct Case {
        std::vector<std::string> extra;  // after the effect, input and output
        std::string effect, input;
        int status;
        std::string message;  // in the log, or for status 0 in the output
    };
    const std::string in = Path("in.png"), smallMask = "mask=" + Path("small-mask.png");
    // Status 2 marks a bad command line or value, 1 a file or effect failure and 0 success; each
    // message is a fragment looked for by substring, not the whole text.
    const std::vector<Case> cases = {
        // The command line.
        {{}, "Nope", in, 2, "unknown effect Nope; known: "},
        {{"foo=1"}, "Wave", in, 2, "Wave takes no key foo; it takes: waves backColor mask\n"},
        {{smallMask}, "Trim", in, 2, "Trim takes no key mask; it takes: trimColor edgePixelCount pad\n"},
        {{"bare"}, "Wave", in, 2, "bare: expected key=value"},
        {{"=1"}, "Wave", in, 2, "=1: expected key=value"},
        {{"waves=1", "waves=2"}, "Wave", in, 2, "waves given twice"},
        // Values, each with what the key takes.
        {{"pixelSize=4.5"},
         "Pixelate",
         in,
         2,
         "pixelSize=4.5: not an integer; pixelSize takes an integer from 1 to 1048576\n"},
        {{"pixelSize=1e3"}, "Pixelate", in, 2, "pixelSize=1e3: not an integer"},
        {{"pixelSize=99999999999999999999"}, "Pixelate", in, 2, "pixelSize=99999999999999999999: out of range"},
        {{"pixelSize=0"}, "Pixelate", in, 2, "pixelSize=0: out of range"},
        {{"brushSize=6"}, "OilPaint", in, 2, "brushSize=6: out of range; brushSize takes an integer from 1 to 5\n"},
        {{"waves=nan"}, "Wave", in, 2, "waves=nan: not a number; waves takes a number from -1e+06 to 1e+06\n"},
        {{"waves=inf"}, "Wave", in, 2, "waves=inf: not a number"},
        {{"waves=1e308"}, "Wave", in, 2, "waves=1e308: out of range"},
        {{"waves=0x10"}, "Wave", in, 2, "waves=0x10: not a number"},
        {{"backColor=#12345"}, "Wave", in, 2, "backColor=#12345: not a colour"},
        {{"backColor=&h1FFFFFFFF"}, "Wave", in, 2, "backColor=&h1FFFFFFFF: out of range"},
        {{"renderGrid=yes"}, "Pixelate", in, 2, "renderGrid=yes: not a flag; renderGrid takes a flag"},
        // Values that would make a drawing loop for ever or for minutes.
        {{"turn=0"}, "LinesAndPolygons", in, 2, "turn=0: out of range; turn takes a number from 1 to 90\n"},
        {{"points=1000000000"}, "LinesAndPolygons", in, 2, "points=1000000000: out of range"},
        // Files.
        {{}, "Wave", Path("missing.png"), 1, "cannot read " + Path("missing.png") + ": No such file or directory\n"},
        {{}, "Wave", Path("not-a.png"), 1, "cannot read " + Path("not-a.png") + ": not a PNG file\n"},
        {{},
         "Wave",
         Path("truncated.png"),
         1,
         "cannot read " + Path("truncated.png") + ": a damaged PNG, cut short (libpng: read beyond end of data)\n"},
        {{},
         "Wave",
         Path("damaged.png"),
         1,
         "cannot read " + Path("damaged.png") + ": a damaged PNG (libpng: IDAT: CRC error)\n"},
        {{},
         "Wave",
         Path("zero-wide.png"),
         1,
         ": the PNG's header gives a size of 0 x 48; a picture has at least 1 x 1 pixels\n"},
        {{},
         "Wave",
         Path("huge.png"),
         1,
         ": the PNG's header asks for 100000 x 100000 pixels; a picture here is at most 32767 x 32767\n"},
        {{}, "Wave", Path("wide.png"), 1, ": the PNG's header asks for 2147483648 x 1 pixels"},
        {{"other=" + Path("damaged.png")},
         "ImageComparer",
         in,
         1,
         "cannot read other " + Path("damaged.png") + ": a damaged PNG (libpng: IDAT: CRC error)\n"},
        {{}, "Wave", Path(""), 1, ": Is a directory\n"},
        {{"mask=" + Path("missing.png")},
         "Wave",
         in,
         1,
         "cannot read mask " + Path("missing.png") + ": No such file or directory\n"},
        // A mask the effect refuses, module-style and class-style.
        {{smallMask},
         "Wave",
         in,
         1,
         "Wave failed: no picture (the mask, 8 x 8, is smaller than the picture, 96 x 64)\n"},
        {{smallMask}, "OilPaint", in, 1, "the mask, 8 x 8, is smaller than the picture, 96 x 64)\n"},
        {{smallMask},
         "NTSCColorFilter",
         in,
         1,
         "NTSCColorFilter failed: NTSCColorFilter gave no picture, error word 1 (a mask it cannot use): the "
         "mask, 8 x 8, is smaller than the picture, 96 x 64\n"},
        // Integers in hex, colours in both forms, flags in any case.
        {{"pixelSize=&h10", "gridColor=#FF0000", "renderGrid=False"}, "Pixelate", in, 0, "Pixelate on "},
        {{"backColor=&hFF00FF00", "waves=-2.5e1"}, "Wave", in, 0, "Wave on "},
    };
    for (const Case& c : cases) {
        // Every case uses the same output path and appends its extra arguments after effect, input
        // and output.
        std::vector<std::string> args = {c.effect, c.input, Path("out.png")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Captured r = Apply(h_, args);
        std::string line;
        for (const auto& a : args) line += a + " ";
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.log;
        // A failing case's reason is looked for in the log; a successful case's summary is looked
        // for in the output.
        const std::string& text = c.status ? r.log : r.out;
        EXPECT_NE(text.find(c.message), std::string::npos) << line << "\ngot: " << text << "want: " << c.message;
        // An output file must exist exactly when the command succeeded; it is removed afterwards
        // so the next case starts without one.
        EXPECT_EQ(fs::exists(Path("out.png")), c.status == 0) << line;
        fs::remove(Path("out.png"));
    }
}

TEST_F(KxSuiteTest, ApplyTooFewArgumentsAndAnUnwritableOutput) {
    // With only effect and input, the log must begin with the usage line, as rfind(…, 0) == 0
    // checks.
    Captured r = Apply(h_, {"Wave", Path("in.png")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.log.rfind("usage: kxsuite apply", 0), 0u) << r.log;

    // The output's parent directory does not exist, so writing fails with status 1 and the
    // system's error text.
    r = Apply(h_, {"Wave", Path("in.png"), Path("no/such/dir/out.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.log, "cannot write " + Path("no/such/dir/out.png") + ": No such file or directory\n");

    // The output path names the test directory itself, so the write is refused as a directory.
    r = Apply(h_, {"Wave", Path("in.png"), Path("")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.log.find(": Is a directory\n"), std::string::npos) << r.log;
}

// Integers are read as integers, whole 64-bit values included; numbers and
// colours take only what they say.
TEST(KxSuiteValues, ParseValueReadsExactlyWhatTheKeyAccepts) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
    // The key's range spans all of int64, so any rejection comes from parsing and 64-bit overflow,
    // not from the key's own limits.
    const kxgallery::Key whole = kxgallery::IntegerKey("n", 0, kMin, kMax, "");
    const kxgallery::Key number = kxgallery::NumberKey("x", 0, -10, 10, "");
    const kxgallery::Key colour = kxgallery::ColourKey("c", 0, "");
    const kxgallery::Key choice = kxgallery::ChoiceKey("m", {{"toPolar", 0}, {"toRect", 1}}, "toPolar", "");
    struct Case {
        const kxgallery::Key& key;
        std::string text;
        bool ok;
        int64_t integer;
        double number;
    };
    // 9223372036854775808 is one past int64's maximum and must fail; "TORECT" shows that choices
    // match without regard to case.
    const Case cases[] = {
        {whole, "9007199254740993", true, 9007199254740993, 0},  // not representable as a double
        {whole, "&h7FFFFFFFFFFFFFFF", true, kMax, 0},
        {whole, "-9223372036854775808", true, kMin, 0},
        {whole, "+12", true, 12, 0},
        {whole, "&hff", true, 255, 0},
        {whole, "9223372036854775808", false, 0, 0},
        {whole, " 5", false, 0, 0},
        {whole, "5 ", false, 0, 0},
        {whole, "0x10", false, 0, 0},
        {whole, "", false, 0, 0},
        {number, "-0.5", true, 0, -0.5},
        {number, "1e-3", true, 0, 1e-3},
        {number, "10", true, 0, 10},
        {number, "10.000001", false, 0, 0},
        {number, " 1", false, 0, 0},
        {number, "0x1p3", false, 0, 0},
        {number, "1e999", false, 0, 0},
        {number, "-nan", false, 0, 0},
        {number, "1.5.2", false, 0, 0},
        {colour, "#A0B0C0", true, 0xA0B0C0, 0},
        {colour, "&hFF000000", true, 0xFF000000, 0},
        {colour, "16777215", true, 0xFFFFFF, 0},
        {colour, "#FFF", false, 0, 0},
        {colour, "-1", false, 0, 0},
        {choice, "TORECT", true, 1, 0},
        {choice, "polar", false, 0, 0},
    };
    // A colour or choice gives an integer; only number keys give a double.
    for (const Case& c : cases) {
        std::string why;
        auto v = kxgallery::ParseValue(c.key, c.text, &why);
        // ASSERT stops the loop here, so `v` is never dereferenced when success was not expected.
        ASSERT_EQ(v.has_value(), c.ok) << c.key.name << "=" << c.text << ": " << why;
        if (!c.ok) {
            // Every rejection must start with "name=text: " and include the key's Accepts text.
            EXPECT_EQ(why.rfind(c.key.name + "=" + c.text + ": ", 0), 0u) << why;
            EXPECT_NE(why.find(kxgallery::Accepts(c.key)), std::string::npos) << why;
        } else if (c.key.type == kxgallery::KeyType::Number) {
            EXPECT_EQ(v->number, c.number) << c.text;
        } else {
            EXPECT_EQ(v->integer, c.integer) << c.text;
        }
    }
}

// A transparent PNG keeps its alpha: through the mask that class-style
// effects copy, and the tool's own for module-style ones; the effects see
// the colours straight. A result of another size comes out opaque.
TEST_F(KxSuiteTest, TransparentPngKeepsItsAlphaAndTheEffectSeesStraightColours) {
    // Colours run red 40..190 across and green 200..60 down, with blue fixed at 120. Column 0 has
    // alpha 0, the last column 255, and the rest 128 + 8y + x, e.g. x=3, y=2 gives 147.
    constexpr int w = 16, ht = 8;
    std::vector<Rgba> pixels;
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back({static_cast<uint8_t>(40 + 10 * x), static_cast<uint8_t>(200 - 20 * y), 120,
                              static_cast<uint8_t>(x == 0       ? 0
                                                   : x == w - 1 ? 255
                                                                : 128 + 8 * y + x)});
    WritePng(Path("alpha.png"), w, ht, pixels);
    // The expected values are read back through cairo, so its own rounding is part of them.
    const ReadBack given = ReadPng(Path("alpha.png"));
    ASSERT_TRUE(given.hasAlpha);

    // Wave with no amplitude copies the colours; NTSC leaves 16..235 alone;
    // the raw bitmap round trip carries the mask.
    const std::vector<std::vector<std::string>> keep = {
        {"Wave", "waves=0"}, {"NTSCColorFilter"}, {"RawBitmap.RoundTrip"}, {"RawBitmap.RoundTripAlpha"}};
    for (const auto& command : keep) {
        // command[0] is the effect; any further elements are key=value arguments.
        std::vector<std::string> args = {command[0], Path("alpha.png"), Path("out.png")};
        args.insert(args.end(), command.begin() + 1, command.end());
        const Captured r = Apply(h_, args);
        ASSERT_EQ(r.status, 0) << r.log;
        const ReadBack got = ReadPng(Path("out.png"));
        ASSERT_TRUE(got.hasAlpha) << command[0];
        ASSERT_EQ(got.pixels.size(), given.pixels.size());
        for (size_t i = 0; i < got.pixels.size(); ++i) {
            const Rgba &g = got.pixels[i], &e = given.pixels[i];
            // Alpha must come back exactly, including the alpha-0 column.
            EXPECT_EQ(g.a, e.a) << command[0] << " pixel " << i;
            // Only column 0, with alpha 0, falls below 128 here, and no colour survives
            // premultiplication at alpha 0.
            if (e.a < 128) continue;
            // A premultiplied colour keeps a step of 255 / alpha; colours
            // premultiplied twice would come back at about half of these.
            const int step = (255 + e.a - 1) / e.a;
            EXPECT_NEAR(g.r, e.r, step) << command[0] << " pixel " << i;
            EXPECT_NEAR(g.g, e.g, step) << command[0] << " pixel " << i;
            EXPECT_NEAR(g.b, e.b, step) << command[0] << " pixel " << i;
        }
    }

    // Trim gives a picture of another size: opaque.
    const Captured r = Apply(h_, {"Trim", Path("alpha.png"), Path("out.png"), "pad=4"});
    ASSERT_EQ(r.status, 0) << r.log;
    const ReadBack trimmed = ReadPng(Path("out.png"));
    EXPECT_FALSE(trimmed.hasAlpha);
    EXPECT_NE(trimmed.width, w);
}

// Help lists every entry the gallery renders, each key with its default, and
// the gallery renders every entry with those defaults.
TEST_F(KxSuiteTest, HelpListsEveryEffectTheGalleryRenders) {
    // An empty name asks PrintHelp for the whole list of effects.
    const Captured help = Capture([](std::FILE* out, std::FILE* log) { return kxgallery::PrintHelp("", out, log); });
    EXPECT_EQ(help.status, 0);
    const Captured gallery =
        Capture([&](std::FILE* out, std::FILE*) { return kxgallery::RunGallery(h_, Path("gallery"), out); });
    EXPECT_EQ(gallery.status, 0) << gallery.out;
    ASSERT_FALSE(kxgallery::Entries().empty());
    for (const kxgallery::Entry& e : kxgallery::Entries()) {
        // Each entry name must appear on a line of its own, indented by two spaces.
        EXPECT_NE(help.out.find("\n  " + e.name + "\n"), std::string::npos) << e.name;
        for (const kxgallery::Key& k : e.keys)
            EXPECT_NE(help.out.find(k.name + "=" + k.defaultText), std::string::npos) << e.name << " " << k.name;
        EXPECT_NE(gallery.out.find("  " + e.name + " "), std::string::npos) << e.name;
        const Captured one =
            Capture([&](std::FILE* out, std::FILE* log) { return kxgallery::PrintHelp(e.name, out, log); });
        EXPECT_EQ(one.status, 0);
        // The help for one entry must mention mask=<png> exactly when that entry's usesMask is
        // set.
        EXPECT_EQ(one.out.find("mask=<png>") != std::string::npos, e.usesMask) << e.name;
    }
    EXPECT_EQ(gallery.out.find("FAILED"), std::string::npos) << gallery.out;

    const Captured unknown =
        Capture([](std::FILE* out, std::FILE* log) { return kxgallery::PrintHelp("Nope", out, log); });
    // An unknown name gives status 2, and the log begins with the list of known effects.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.log.rfind("unknown effect Nope; known: ", 0), 0u) << unknown.log;
}

// ImageComparer compares the input with the PNG that other= names and says
// how many positions differ, with the difference code.
TEST_F(KxSuiteTest, ApplyComparesTheInputWithTheOtherPng) {
    const ReadBack in = ReadPng(Path("in.png"));
    // `far` is index 293, row 3 column 5 of the 96-wide picture; `near` is index 7, row 0 column
    // 7.
    const size_t far = 3 * kWidth + 5, near = 7;
    std::vector<size_t> square;  // a 10 x 10 square at (40, 20)
    for (int y = 20; y < 30; ++y)
        for (int x = 40; x < 50; ++x) square.push_back(static_cast<size_t>(y) * kWidth + x);
    // `black` pixels become opaque black; `nudged` pixels only have the lowest bit of blue
    // flipped, the smallest change possible. The lambda returns the other= argument for the file
    // it wrote.
    auto write = [&](const std::string& name, const std::vector<size_t>& black, const std::vector<size_t>& nudged) {
        std::vector<Rgba> changed = in.pixels;
        for (size_t i : black) changed[i] = {0, 0, 0, 255};
        for (size_t i : nudged) changed[i].b ^= 1;
        WritePng(Path(name), kWidth, kHeight, changed);
        return "other=" + Path(name);
    };
    // other.png differs from in.png at `far` (black) and `near` (nudged); square.png differs at
    // the 100 pixels of the square.
    const std::string other = write("other.png", {far}, {near}), squared = write("square.png", square, {});
    struct Case {
        std::vector<std::string> extra;
        std::vector<size_t> marked;  // positions in the difference colour
        Rgba mark;
        std::string report;
    };
    // With tolerance=1 the one-step nudge at `near` is no longer counted but the black pixel is;
    // the reports give the count, the tolerance and the difference code.
    const Rgba red{255, 0, 0, 255};
    const Case cases[] = {
        {{other}, {near, far}, red, "; 2 positions differ (difference 3); wrote "},
        {{other, "tolerance=1", "diffColor=&h0000FF"},
         {far},
         {0, 0, 255, 255},
         "; 1 position differs beyond tolerance 1 (difference 3); wrote "},
        {{squared}, square, red, "; 100 positions differ (difference 3); wrote "},
        {{squared, "tolerance=441"}, {}, red, "; 0 positions differ beyond tolerance 441 (difference 0); wrote "},
        {{"other=" + Path("in.png")}, {}, red, "; 0 positions differ (difference 0); wrote "},
    };
    // The comparer's output must be white everywhere except at the marked positions, which carry
    // the difference colour.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"ImageComparer", Path("in.png"), Path("out.png")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Captured r = Apply(h_, args);
        ASSERT_EQ(r.status, 0) << r.log;
        EXPECT_NE(r.out.find(c.report), std::string::npos) << r.out;
        const ReadBack out = ReadPng(Path("out.png"));
        ASSERT_EQ(out.pixels.size(), in.pixels.size());
        int wrong = 0;
        for (size_t i = 0; i < out.pixels.size(); ++i) {
            const bool marked = std::find(c.marked.begin(), c.marked.end(), i) != c.marked.end();
            const Rgba want = marked ? c.mark : Rgba{255, 255, 255, 255};
            const Rgba& got = out.pixels[i];
            // Only red, green and blue are compared; alpha is not counted.
            wrong += got.r != want.r || got.g != want.g || got.b != want.b;
        }
        EXPECT_EQ(wrong, 0) << c.report;
        fs::remove(Path("out.png"));
    }
    // The 8 x 8 picture cannot be compared with the 96 x 64 input, so the run ends with status 1.
    Captured r = Apply(h_, {"ImageComparer", Path("in.png"), Path("out.png"), "other=" + Path("small-mask.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.log.find("the two pictures differ in size"), std::string::npos) << r.log;
    // A mask smaller than the picture makes the comparer fail with error word 1, printing nothing
    // to output and leaving no file; out.png was removed after the last case, so this existence
    // check is meaningful.
    r = Apply(h_, {"ImageComparer", Path("in.png"), Path("out.png"), other, "mask=" + Path("small-mask.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.log.find("error word 1 (a mask it cannot use)"), std::string::npos) << r.log;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(Path("out.png")));
}

}  // namespace
