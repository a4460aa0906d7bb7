// kxsuite: loads every built plug-in into the stand-in host.
//   kxsuite api                      prints each plug-in's registered API
#include <cstdio>
#include <cstring>
#include <string>

#include "api_listing.h"
#include "host/host.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: kxsuite api\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    kxhost::Host host;
    host.LoadAll();
    if (command == "api") {
        kxtools::PrintApi(host, stdout);
        auto problems = host.DeclarationProblems();
        for (const auto& p : problems) std::fprintf(stderr, "declaration problem: %s\n", p.c_str());
        return problems.empty() ? 0 : 1;
    }
    return Usage();
}
