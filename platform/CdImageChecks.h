#pragma once
// Checks a disc image must pass before libcdio reads it. libcdio's image
// readers trust the offsets, lengths and counts an image gives, and some
// damaged images make them read or write outside their memory and take the
// process down; an image that fails a check is not handed to them at all.

#include <string>

namespace cdimage {

// An NRG image: the footer (the last 8 bytes "NERO" and a 32-bit offset, or
// the last 12 bytes "NER5" and a 64-bit offset, big-endian) points at the
// chunk list inside the file, and every chunk (4-byte id, 32-bit big-endian
// length, data) fits before the footer, the list ending at the footer or at
// an "END!" chunk; and no chunk is one libcdio cannot read (a cue chunk
// shorter than one entry, a CD-TEXT chunk).
bool NrgImageIsWhole(const std::string& path);

// A cdrdao TOC file that names no more tracks than a disc can hold.
bool TocFileIsWhole(const std::string& path);

}  // namespace cdimage
