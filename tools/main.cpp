// kxsuite: loads every built plug-in into the stand-in host.
#include <cstdio>
#include <string>
#include <vector>

#include "api_listing.h"
#include "gallery/runner.h"
#include "host/host.h"

namespace {

// Printed to stdout by plain help, and to stderr with exit code 2 whenever the command line is
// malformed.
const char kUsage[] =
    "usage: kxsuite <command> [arguments]\n"
    "commands:\n"
    "  api                                   print each plug-in's registered API\n"
    "  gallery [dir]                         render every effect on the sample picture, plain and through\n"
    "                                        the sample mask, into dir (default ./gallery): one PNG per\n"
    "                                        result and contact-sheet.png\n"
    "  apply <effect> <in.png> <out.png> [key=value ...] [mask=<png>]\n"
    "                                        run one effect on a PNG and print the time it took; a PNG's\n"
    "                                        transparency is kept when the result has its size\n"
    "  help [effect]                         this text and every effect's keys, or one effect's\n";

// Returns the code it is given, so each caller can print the usage and exit in one statement.
int Usage(std::FILE* out, int code) {
    std::fputs(kUsage, out);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // Without a command there is nothing to do: the usage goes to stderr and the exit code is 2.
    if (argc < 2) return Usage(stderr, 2);
    std::string command = argv[1];
    // Help is answered before the host exists, so no plug-in is loaded for it. More than one
    // effect name is a usage error.
    if (command == "help" || command == "--help" || command == "-h") {
        if (argc > 3) return Usage(stderr, 2);
        if (argc == 3) return kxgallery::PrintHelp(argv[2], stdout, stderr);
        // Plain help prints the usage text, a blank line, then every entry's keys through
        // PrintHelp with an empty name.
        Usage(stdout, 0);
        std::fputs("\n", stdout);
        return kxgallery::PrintHelp("", stdout, stderr);
    }
    kxhost::Host host;
    // Every plug-in is loaded before api, gallery or apply runs, and also before an unknown
    // command is rejected.
    host.LoadAll();
    if (command == "api") {
        kxtools::PrintApi(host, stdout);
        // The listing is printed first. Any declaration problem then turns the exit code to 1.
        auto problems = host.DeclarationProblems();
        for (const auto& p : problems) std::fprintf(stderr, "declaration problem: %s\n", p.c_str());
        return problems.empty() ? 0 : 1;
    }
    // RunGallery returns a count of failures, and any nonzero count becomes exit code 1. Without a
    // directory argument the output goes to ./gallery.
    if (command == "gallery") return kxgallery::RunGallery(host, argc > 2 ? argv[2] : "gallery", stdout) ? 1 : 0;
    if (command == "apply") {
        // Reasons for failure go to stderr, the timing to stdout.
        return kxgallery::RunApply(host, std::vector<std::string>(argv + 2, argv + argc), stdout, stderr);
    }
    std::fprintf(stderr, "unknown command %s\n", command.c_str());
    return Usage(stderr, 2);
}
