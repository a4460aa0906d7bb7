// kxsuite: loads every built plug-in into the stand-in host.
#include <cstdio>
#include <string>
#include <vector>

#include "api_listing.h"
#include "gallery/runner.h"
#include "host/host.h"

namespace {

const char kHelp[] =
    "usage: kxsuite <command> [arguments]\n"
    "commands:\n"
    "  api                                   print each plug-in's registered API\n"
    "  gallery [dir]                         render every effect on the sample picture, plain and through\n"
    "                                        the sample mask, into dir (default ./gallery): one PNG per\n"
    "                                        result and contact-sheet.png\n"
    "  apply <effect> <in.png> <out.png> [key=value ...] [mask=<png>]\n"
    "                                        run one effect on a PNG and print the time it took\n"
    "  help                                  this text\n";

int Usage(std::FILE* out, int code) {
    std::fputs(kHelp, out);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage(stderr, 2);
    std::string command = argv[1];
    if (command == "help" || command == "--help" || command == "-h") return Usage(stdout, 0);
    kxhost::Host host;
    host.LoadAll();
    if (command == "api") {
        kxtools::PrintApi(host, stdout);
        auto problems = host.DeclarationProblems();
        for (const auto& p : problems) std::fprintf(stderr, "declaration problem: %s\n", p.c_str());
        return problems.empty() ? 0 : 1;
    }
    if (command == "gallery") return kxgallery::RunGallery(host, argc > 2 ? argv[2] : "gallery", stdout) ? 1 : 0;
    if (command == "apply") return kxgallery::RunApply(host, std::vector<std::string>(argv + 2, argv + argc), stdout);
    return Usage(stderr, 2);
}
