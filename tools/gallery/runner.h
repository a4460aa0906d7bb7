// The gallery and the apply form of the main job.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"

namespace kxgallery {

// The sample the gallery works on: a photo-like 32-bit picture with soft
// gradients, hard edges and text; and a mask of the same size (black where
// the effect shows, white where the source shows, a ramp between).
REALobject SamplePicture(kxhost::Host& h, int width = 640, int height = 480);
REALobject SampleMask(kxhost::Host& h, int width = 640, int height = 480);

// Renders every entry plainly and, where it takes one, through the sample
// mask; writes one PNG per result, the sample, the mask and a contact sheet
// with captions into `outDir`. Returns the number of results (and sheets)
// that could not be made or written: 0 when everything was written.
int RunGallery(kxhost::Host& h, const std::string& outDir, std::FILE* log);

// Runs one entry on a PNG: args are the entry name, input and output paths,
// then key=value parameters (mask=<png> takes a mask). Prints the time the
// effect took and what it reports besides its picture to `out`, or why it
// failed to `log`. Returns a process exit code: 2 for a command
// line that the entry's keys refuse, 1 for a failure, 0 for success.
int RunApply(kxhost::Host& h, const std::vector<std::string>& args, std::FILE* out, std::FILE* log);

// `kxsuite help [effect]`: every entry (or the one named) with its keys,
// their defaults, what they accept and what they do. Returns a process exit
// code; an unknown effect is reported to `log`.
int PrintHelp(const std::string& effect, std::FILE* out, std::FILE* log);

}  // namespace kxgallery
