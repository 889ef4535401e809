#pragma once
// Checks a disc image must pass before libcdio reads it. libcdio's image
// readers trust the counts, offsets and lengths an image gives and keep the
// tracks in a table of 99 (and the lead-out), so that some damaged images
// make them divide by zero or read or write outside their memory, and take
// the process down. Every kind of image is held to one rule: the disc has 1
// to 99 tracks, numbered from 1 up, each with a mode whose sector size
// libcdio knows, and nothing in the image speaks of a track before the
// first. An image that breaks it is not handed to libcdio at all.
//
// Each check says why the image fails it, in words that follow "it"
// ("names more than 99 tracks"), or nothing when libcdio may read it. A
// check reads only a regular file (a pipe or a device of that name is
// refused unopened), no more than a sheet of a real disc can hold, and never
// outside the file. The files a sheet makes libcdio open are held to the
// same rule, found where libcdio finds them, wherever that is: opening a
// named pipe would wait for ever, and the names come from the sheet.

#include <optional>
#include <string>

namespace cdimage {

using Fault = std::optional<std::string>;

// A BIN/CUE cue sheet: TRACK lines numbered 1, 2, 3 ..., each with a mode
// such as AUDIO or MODE1/2352; the data file beside it (the same name with
// "cue" made "bin", "CUE" made "BIN"), which libcdio reads whatever the
// sheet's FILE says; and each CDTEXTFILE, beside the sheet.
Fault CueSheetFault(const std::string& path);

// The data file of a BIN/CUE image, which libcdio opens through the cue
// sheet beside it: the same name with "bin" made "cue" ("BIN" made "CUE").
Fault BinFileFault(const std::string& path);

// A cdrdao TOC file: TRACK statements with a mode libcdio can size (AUDIO,
// MODE1, MODE1_RAW, MODE2_FORM_MIX, MODE2_RAW), and the statements of a
// track only after a TRACK; the files of its FILE and AUDIOFILE statements
// (from the current folder) and of its DATAFILE statements (beside the
// sheet and from the current folder), and each FILE or AUDIOFILE track
// within its file.
Fault TocFileFault(const std::string& path);

// An NRG image: the footer (the last 8 bytes "NERO" and a 32-bit offset, or
// the last 12 bytes "NER5" and a 64-bit offset, big-endian) points at the
// chunk list inside the file, and every chunk (4-byte id, 32-bit big-endian
// length, data) fits before the footer, the list ending at the footer or at
// an "END!" chunk; its track lists (ETNF, ETN2, CUES, CUEX) together name 1
// to 99 tracks, each list at least one, of modes libcdio knows; a DAOI or
// DAOX chunk describes every track named before it; and no chunk is a
// CD-TEXT chunk, which libcdio cannot read.
Fault NrgImageFault(const std::string& path);

}  // namespace cdimage
