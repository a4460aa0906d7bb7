// Shared helpers for tests: hosts loaded with plug-ins, and the host's
// accounting (no lock open, no object or string leaked, no misuse seen).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "host/host.h"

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

#define EXPECT_HOST_CLEAN(h) EXPECT_EQ(::kxtest::AccountingReport(h), "")

}  // namespace kxtest
