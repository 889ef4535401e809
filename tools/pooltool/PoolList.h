#pragma once
// The list a pool is built from: one picture a line, "<packing> <source>",
// where packing is raw, bytes or words and source is a PPM or BMP file
// (relative to the list) or "gen:" and a generated picture (TestPictures.h).
// Blank lines and lines starting with '#' are skipped.

#include <string>
#include <vector>

namespace pooltool {

struct PoolListEntry {
    int line = 0;
    int16_t packing = 0;
    std::string source;  // generator spec, or the image file's host path
    bool generated = false;
};

bool ParsePoolList(const std::string& text, const std::string& listFolder,
                   std::vector<PoolListEntry>& entries, std::string& error);

}  // namespace pooltool
