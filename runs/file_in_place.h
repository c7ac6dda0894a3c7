// A small file written whole or not at all, through OutputFile: into a
// temporary file beside its target, renamed into place once complete, so
// that a reader never sees half of it and an old file stays until the new
// one is whole.
#pragma once

#include <string>

namespace kelbo {

// Whether `path` can be written there: a temporary file beside it is made
// and removed. Empty when it can, else why not.
std::string ProbeFileInPlace(const std::string& path);

// Writes `text` to `path` through a temporary file beside it. Empty when
// done, else why not (the temporary file removed, any old file kept).
std::string WriteFileInPlace(const std::string& path, const std::string& text);

}  // namespace kelbo
