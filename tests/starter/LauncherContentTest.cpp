// The launcher's content as the tool makes it: the sources in content/launcher
// become lists and descriptions that the launcher reads back, and the
// pictures and the tune load as what they claim to be.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "ConfigWriter.h"
#include "LauncherArt.h"
#include "LauncherState.h"
#include "ListContent.h"
#include "SceneDescription.h"
#include "SceneLists.h"
#include "TempFolder.h"
#include "TuneSynth.h"

using namespace launcher_content;

namespace {

// Reads in binary so that line ends arrive unchanged. A file that can't be opened gives an empty
// string and no error here.
std::string Source(const std::string& relative) {
    std::ifstream in(std::string(LAUNCHER_CONTENT_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes the real sources the whole way: through the content tool's converters into a temporary
// folder, and from there back through the launcher's own readers. The lists must be written first,
// because the scene names read from them decide which descriptions are converted.
TEST(LauncherContent, ShippedListsAndDescriptionsReadBack) {
    TempFolder folder;
    const std::pair<const char*, ListKind> lists[] = {
        {"scn/scenes.ini", ListKind::SceneNames},
        {"scn/datas.ini", ListKind::DataNames},
        {"scn/scenet.ini", ListKind::Titles},
        {"scn/configs.ini", ListKind::OptionRows},
    };
    for (const auto& [name, kind] : lists) {
        std::string error;
        auto bytes = ListFileBytes(Source(name), kind, error);
        ASSERT_TRUE(bytes) << name << ": " << error;
        folder.WriteHostFile(name, *bytes);
    }
    auto state = std::make_unique<starter::LauncherState>();
    starter::ResetLauncherState(*state);
    starter::ReadSceneLists(state->lists);
    ASSERT_GE(state->lists.SceneCount, 1);
    EXPECT_STREQ(state->lists.SceneNames[0], "demo");
    // Names, data, titles and option rows are matched by index, so a list of another length would
    // leave scenes without an entry or shift them.
    EXPECT_EQ(state->lists.SceneDataCount, state->lists.SceneCount);
    EXPECT_EQ(state->lists.SceneTitleCount, state->lists.SceneCount);
    EXPECT_EQ(state->lists.SceneOptionRowCount, state->lists.SceneCount);

    for (int i = 0; i < state->lists.SceneCount; ++i) {
        std::string scene = state->lists.SceneNames[i];
        std::string source = Source("scn/" + scene + "/" + scene + ".txt");
        std::string error;
        auto bytes = DescriptionBytes(source, error);
        ASSERT_TRUE(bytes) << scene << ": " << error;
        // A description is always six records of 64 bytes, 384 in total, however few lines the
        // source has.
        EXPECT_EQ(bytes->size(), 6u * 64u);
        folder.WriteHostFile("scn/" + scene + "/" + scene + ".txt", *bytes);
        state->SceneIndex = i;
        starter::ReadSceneDescription(*state);
        // Ten characters are enough to tell that the right file was read. A source whose first
        // line is shorter would bring its line end into the comparison and fail.
        EXPECT_EQ(starter::DescriptionLine(*state, 0).substr(0, 10), source.substr(0, 10));
        // The shipped names must also be ones the config writer accepts, or the scene could be
        // picked but not started.
        EXPECT_TRUE(starter::BuildConfigText(*state).has_value()) << scene;
    }
}

// Besides the commented rows, the table holds a name with a space in it, an option row with a
// digit other than 0 and 1, and a list without a count. Each refusal must also give a reason in
// error.
TEST(LauncherContent, SourcesThatWouldMisleadTheLauncherAreRefused) {
    struct Case {
        const char* source;
        ListKind kind;
    } refused[] = {
        {"[s]\n2\ndemo\n", ListKind::SceneNames},     // count and entries differ
        {"[s]\n1\ntoolong\n", ListKind::SceneNames},  // seven characters
        {"[s]\n1\n\n", ListKind::SceneNames},         // empty name
        {"[d]\n1\nra y\n", ListKind::DataNames},
        {"[c]\n1\n01000111012\n", ListKind::OptionRows},
        {"[s]\n", ListKind::Titles},
    };
    for (const Case& c : refused) {
        std::string error;
        EXPECT_FALSE(ListFileBytes(c.source, c.kind, error)) << c.source;
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // Sources may use plain line feeds; the launcher's files get CR LF.
    EXPECT_EQ(*ListFileBytes("[s]\n1\ndemo\n", ListKind::SceneNames, error),
              "[s]\r\n1\r\ndemo\r\n");
    // Seven lines are one more than the six records can hold.
    EXPECT_FALSE(DescriptionBytes("1\n2\n3\n4\n5\n6\n7\n", error));
    EXPECT_FALSE(DescriptionBytes(std::string(62, 'x'), error));
    // The longest line that fits is 61 characters: with one blank, CR and LF it makes exactly 64
    // bytes. The 62 characters above leave no room for that blank.
    auto record = DescriptionBytes(std::string(61, 'x'), error);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->substr(0, 64), std::string(61, 'x') + " \r\n");
}

TEST(LauncherContent, ButtonPicturesAreBitmapsOfTheButtonSize) {
    // SDL reads straight from the string's memory, so bmp has to live until the load is done. The
    // final argument 1 makes SDL close the stream itself, even when loading fails.
    for (bool on : {false, true}) {
        std::string bmp = EncodeBmp24(RenderButton(on));
        SDL_Surface* s =
            SDL_LoadBMP_RW(SDL_RWFromConstMem(bmp.data(), static_cast<int>(bmp.size())), 1);
        ASSERT_NE(s, nullptr) << SDL_GetError();
        EXPECT_EQ(s->w, 32);
        EXPECT_EQ(s->h, 32);
        SDL_FreeSurface(s);
    }
    // The lamp in the middle is lit only on the "on" face.
    Colour off = RenderButton(false).At(16, 17);
    Colour on = RenderButton(true).At(16, 17);
    // The margin of 0.3 asks for a difference that can be seen, not one from rounding.
    EXPECT_GT(on.g, off.g + 0.3f);
}

// Bitmap rows are filled up to a multiple of four bytes. Three pixels take 9 bytes and so 12 in
// the file; two rows and the 54 bytes of headers make 78.
TEST(LauncherContent, OddWidthBitmapRowsArePadded) {
    Picture picture(3, 2);
    picture.At(2, 0) = {1, 0, 0};
    std::string bmp = EncodeBmp24(picture);
    EXPECT_EQ(bmp.size(), 54u + 2 * 12u);
    SDL_Surface* s =
        SDL_LoadBMP_RW(SDL_RWFromConstMem(bmp.data(), static_cast<int>(bmp.size())), 1);
    ASSERT_NE(s, nullptr);
    // Converting fixes the byte order as red, green, blue, whatever layout the loader chose. The
    // third pixel then starts at byte 2 * 3 = 6.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
    const Uint8* top = static_cast<const Uint8*>(rgb->pixels);
    EXPECT_EQ(top[6], 255);  // red of the top row's third pixel
    EXPECT_EQ(top[7], 0);
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(s);
}

// Decoding with SDL checks the header and the data size together, as a player would see them.
TEST(LauncherContent, TuneIsAShortWaveFile) {
    std::vector<float> samples = SynthesiseTune();
    std::string wav = EncodeWav16(samples, kTuneSampleRate);
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    ASSERT_NE(SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1, &spec,
                             &data, &length),
              nullptr)
        << SDL_GetError();
    EXPECT_EQ(spec.freq, kTuneSampleRate);
    EXPECT_EQ(spec.channels, 1);
    EXPECT_EQ(spec.format, AUDIO_S16LSB);
    // A mono sample takes two bytes, so length / 2 is the number of samples; ten seconds would be
    // 20 * kTuneSampleRate bytes.
    double seconds = static_cast<double>(length) / 2 / kTuneSampleRate;
    EXPECT_GT(seconds, 5.0);
    EXPECT_LT(seconds, 20.0);
    SDL_FreeWAV(data);
    // Measured on the samples before encoding. The expected peak of 0.8 leaves headroom below full
    // scale.
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 0.8f, 1e-4f);
}

}  // namespace
