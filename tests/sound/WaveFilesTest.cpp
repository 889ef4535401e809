// WAVE headers from files and memory, and loading WAVE files into sample
// slots, with damaged and unusual files.

#include <gtest/gtest.h>

#include "FileManager.h"
#include "SoundSystem.h"
#include "SoundTestSupport.h"

namespace {

using namespace soundtest;

// A chunk is an 8-byte head and its body, so kFmt takes 8 + 16 = 24 bytes and kData 8 + 8 = 16;
// the offsets expected below are sums of these. A frame is 2 * 16 / 8 = 4 bytes, hence the
// blockAlign of 4.
const std::string kFmt = Chunk("fmt ", FormatBody(2, 22050, 16));
const std::string kData = Chunk("data", std::string(8, '\x11'));

struct HeaderCase {
    const char* what;
    std::string image;
    const char* detail;       // null: accepted
    uint32_t dataOffset = 0;  // when accepted
};

// An accepted image's offset counts from its start to the first sample byte: 12 bytes of RIFF
// head, 24 of fmt, whatever stands between, and 8 of data head. The plain image gives 44; a LIST
// with an 8-byte body adds 16 and gives 60.
std::vector<HeaderCase> HeaderCases() {
    // The text "data" stands inside this 16-byte body, so a bare search for it would stop too
    // early. The expected 12 + 24 + 24 + 8 = 68 holds only when the chunk is stepped over by its
    // size.
    std::string listWithDataText = Chunk("LIST", "INFOdata....text");
    // Put together by hand because Chunk would write the true size. Its 4 + 4 + 2 = 10 bytes put
    // the samples at 12 + 24 + 10 + 8 = 54.
    std::string brokenList = "LIST";
    Put32(brokenList, 0x7FFFFFF0);  // a size past the end
    brokenList += "xx";
    return {
        {"plain", Riff(kFmt + kData), nullptr, 44},
        {"LIST between fmt and data", Riff(kFmt + Chunk("LIST", "INFOabcd") + kData), nullptr, 60},
        {"data text inside LIST", Riff(kFmt + listWithDataText + kData), nullptr, 68},
        {"damaged chunk size, found by search", Riff(kFmt + brokenList + kData), nullptr, 54},
        {"JUNK before fmt", Riff(Chunk("JUNK", "1234") + kFmt + kData), nullptr, 56},
        {"not RIFF", "RIFX" + Riff(kFmt + kData).substr(4), "Wave Format Error 'RIFF'"},
        {"not WAVE", Riff(kFmt + kData).replace(8, 4, "AVI "), "Wave Format Error 'WAVE'"},
        {"no fmt", Riff(kData), "Wave Format Error 'fmt'"},
        {"short fmt", Riff(Chunk("fmt ", "12345678") + kData), "Wave Format Error 'fmt'"},
        {"no data", Riff(kFmt + Chunk("LIST", "INFO")), "Wave Format Error 'DATA'"},
        {"empty", "", "Wave Format Error 'RIFF'"},
        {"truncated", Riff(kFmt + kData).substr(0, 30), "Wave Format Error 'fmt'"},
    };
}

class WaveHeaders : public SoundFixture {};

TEST_F(WaveHeaders, FileAndMemoryReadersAgree) {
    for (const HeaderCase& c : HeaderCases()) {
        SCOPED_TRACE(c.what);
        folder_.WriteHostFile("h.wav", c.image);
        WaveHeader fromFile, fromMemory;
        ErrorCode = 0;
        const int fileOk = SoundSystem::GetWaveInfo("h.wav", &fromFile);
        // Both readers report through the same message and ErrorCode, so the file reader's results
        // are copied before the memory parser runs.
        const std::string fileDetail = Detail();
        const int16_t fileCode = ErrorCode;
        ErrorCode = 0;
        const int memoryOk =
            SoundSystem::ParseWaveHeader(c.image.data(), c.image.size(), &fromMemory);
        if (!c.detail) {
            EXPECT_EQ(fileOk, 1);
            EXPECT_EQ(memoryOk, 1);
            EXPECT_EQ(fromFile.dataOffset, c.dataOffset);
            EXPECT_EQ(fromMemory.dataOffset, c.dataOffset);
            EXPECT_EQ(fromFile.dataLength, 8u);
            EXPECT_EQ(fromFile.format.channels, 2);
            EXPECT_EQ(fromFile.format.samplesPerSec, 22050u);
            EXPECT_EQ(fromFile.format.blockAlign, 4);
            EXPECT_EQ(fromFile.format.bitsPerSample, 16);
        } else {
            EXPECT_EQ(fileOk, 0);
            EXPECT_EQ(fileCode, 20);
            EXPECT_EQ(fileDetail, c.detail);
            EXPECT_EQ(memoryOk, 0);
            EXPECT_EQ(ErrorCode, 20);
            EXPECT_EQ(Detail(), c.detail);
        }
        // Checked for refused images too: an error must not leave the file open.
        EXPECT_EQ(FileManager::GetOpenFileCount(), 0);
    }
}

TEST_F(WaveHeaders, MemoryImagesEndAtTheirRiffSize) {
    // A data chunk behind the size the RIFF header gives is not part of it.
    std::string image = Riff(kFmt + Chunk("LIST", "INFO"));
    // Appended after Riff has fixed the size field at 4 + 24 + 12 = 40. The RIFF part therefore
    // ends at byte 48, just where this chunk begins.
    image += kData;
    WaveHeader h;
    EXPECT_EQ(SoundSystem::ParseWaveHeader(image.data(), image.size(), &h), 0);
    EXPECT_EQ(Detail(), "Wave Format Error 'DATA'");
    // A file is searched to its end.
    folder_.WriteHostFile("h.wav", image);
    EXPECT_EQ(SoundSystem::GetWaveInfo("h.wav", &h), 1);
    EXPECT_EQ(SoundSystem::GetWaveInfo("missing.wav", &h), 0);
    EXPECT_EQ(ErrorCode, 8);
    EXPECT_EQ(SoundSystem::ParseWaveHeader(nullptr, 10, &h), 0);
}

// ReadWaveHeader works on a file the caller has opened and still has to close. Callers read the
// samples straight on from where it stops, so the position is part of its result.
TEST_F(WaveHeaders, TheFileIsLeftAtTheData) {
    folder_.WriteHostFile("h.wav", Riff(kFmt + Chunk("data", "ABCD")));
    FILE* f = FileManager::FileOpen("h.wav", "rb");
    ASSERT_NE(f, nullptr);
    WaveHeader h;
    ASSERT_EQ(SoundSystem::ReadWaveHeader(f, &h), 1);
    char data[4];
    ASSERT_EQ(std::fread(data, 1, 4, f), 4u);
    EXPECT_EQ(std::string(data, 4), "ABCD");
    FileManager::FileClose(f);
}

class WaveLoading : public SoundFixture {
  protected:
    WaveLoading() {
        audio_->SetSupported({SoundSystem::FormatOf(2)});
        sound_.StartSound(nullptr);
    }
    SoundSystem sound_;
};

// Each refusal must return -1 with its own code, and none may leave sample memory counted or a
// file open, which is checked once after the whole run.
TEST_F(WaveLoading, DamagedOrUnplayableFilesAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::string image;
        int16_t code;
        const char* detail;
    };
    // Appended behind the finished RIFF part, outside its size field. The file reader still finds
    // it, so the load fails at the missing samples with code 9 and not at the header with code 20.
    std::string longData = "data";
    Put32(longData, 0x40000000);  // claims a gigabyte
    longData += "abcd";
    const Case cases[] = {
        {"24-bit", Wave(1, 8000, 24, std::string(6, '\0')), 20,
         "This WAVE format is not supported!\n"},
        {"compressed", Riff(Chunk("fmt ", FormatBody(1, 8000, 16, 2)) + Chunk("data", "ab")), 20,
         "This WAVE format is not supported!\n"},
        {"no sample data", Wave(1, 8000, 16, ""), 20, "Invalid Parameter!\n"},
        {"data shorter than claimed", Riff(kFmt) + longData, 9, nullptr},
        {"not a wave", "hello", 20, "Wave Format Error 'RIFF'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder_.WriteHostFile("bad.wav", c.image);
        ErrorCode = 0;
        EXPECT_EQ(sound_.LoadWave("bad.wav"), -1);
        EXPECT_EQ(ErrorCode, c.code);
        // A null detail means that only the code is compared for this case.
        if (c.detail) {
            EXPECT_EQ(Detail(), c.detail);
        }
    }
    ErrorCode = 0;
    EXPECT_EQ(sound_.LoadWave("missing.wav"), -1);
    EXPECT_EQ(ErrorCode, 8);
    EXPECT_EQ(sound_.GetSampleMemory(), 0u);
    EXPECT_EQ(FileManager::GetOpenFileCount(), 0);
}

// Slots are handed out in rising order from 0, and a full table refuses the next load instead of
// reusing a slot. The total also ties kMaxSamples to 200.
TEST_F(WaveLoading, TwoHundredSlotsThenNoSampleId) {
    folder_.WriteHostFile("s.wav", Wave(1, 8000, 8, "abcde"));
    for (int i = 0; i < kMaxSamples; ++i) ASSERT_EQ(sound_.LoadWave("s.wav"), i);
    EXPECT_EQ(sound_.LoadWave("s.wav"), -1);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_EQ(Detail(), "Can't get Sample ID");
    // The five 8-bit samples are padded to six bytes in the file, but the pad byte is not counted:
    // 200 * 5 = 1000 bytes.
    EXPECT_EQ(sound_.GetSampleMemory(), 200u * 5u);
}

}  // namespace

// A data length that runs past the bytes given: the memory parser refuses it
// as the file loader does.
TEST_F(WaveHeaders, AMemoryImageCannotClaimMoreDataThanItHolds) {
    // The samples start at byte 44 and the image ends at 52, so 8 is the largest claim that fits.
    // With 0xFFFFFFF0 the end, 44 + length, wraps round to 28 in 32 bits and would look as if it
    // fitted.
    const struct {
        const char* what;
        uint32_t claimed;
        int accepted;
    } cases[] = {{"exact", 8, 1}, {"one byte more", 9, 0}, {"4 GiB", 0xFFFFFFF0u, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string data = "data";
        Put32(data, c.claimed);
        data += std::string(8, '\x11');
        // The RIFF size covers the claim, so only the image's end can refuse it.
        std::string image = Riff(kFmt + data);
        // Bytes 4 to 7 hold the RIFF size, low byte first, so this sets it to 0x7FFFFFFF.
        image.replace(4, 4, std::string("\xFF\xFF\xFF\x7F", 4));
        WaveHeader h;
        ErrorCode = 0;
        EXPECT_EQ(SoundSystem::ParseWaveHeader(image.data(), image.size(), &h), c.accepted);
        if (!c.accepted) EXPECT_EQ(Detail(), "Wave Format Error 'DATA'");
    }
}
