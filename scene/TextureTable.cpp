/*
 * Fills the texture table for a scene. SetupTextureTable first puts every slot back to the
 * built-in checker, then marks the texture numbers the objects refer to and asks the source for
 * each marked one. A picture that passes the size check replaces the checker in its slot and is
 * brightened in place; otherwise the slot stays as it was and counts as missing. The pictures
 * remain the source's property, so clearing the table drops pointers and frees nothing.
 */
#include "TextureTable.h"

#include <algorithm>

#include "Config.h"
#include "MemoryManager.h"
#include "SceneLog.h"

namespace {

constexpr int32_t kBuiltinSide = 8;

// A grey checker that stands out as "texture missing" without glaring.
struct BuiltinPicture {
    PictureHeader header{kBuiltinSide, kBuiltinSide};
    std::array<uint16_t, kBuiltinSide * kBuiltinSide> texels{};
    BuiltinPicture() {
        constexpr uint16_t light = 0x8410, dark = 0x4208;
        for (int32_t y = 0; y < kBuiltinSide; ++y) {
            for (int32_t x = 0; x < kBuiltinSide; ++x) {
                // Squares of 4 x 4 texels: x 5, y 0 gives 1 + 0, odd and dark; x 5, y 6 gives 1 +
                // 1, even and light.
                texels[y * kBuiltinSide + x] = ((x / 4 + y / 4) & 1) ? dark : light;
            }
        }
    }
};
const BuiltinPicture g_builtin;

void ShowBuiltin(TextureTableState& table, int32_t t);

TextureTableState InitialTable() {
    TextureTableState table;
    for (int32_t t = 0; t < MaxTextures; ++t) ShowBuiltin(table, t);
    return table;
}

}  // namespace

// Defined after the built-in texture, so it starts out showing it.
TextureTableState TextureTable = InitialTable();

namespace {

// log2 of a power of two from 2 to 2048, else -1.
int32_t SideShift(int32_t side) {
    // Starts at shift 1, so a side of 1 gives -1 just like 100 does; 256 gives 8.
    for (int32_t shift = 1; (1 << shift) <= MaxTextureSide; ++shift) {
        if (side == (1 << shift)) return shift;
    }
    return -1;
}

void ShowBuiltin(TextureTableState& table, int32_t t) {
    table.Image[t] = nullptr;
    table.TexPixels[t] = g_builtin.texels.data();
    // For power-of-two sides, side - 1 works as a wrapping mask: 7 here, with a row shift of 3.
    table.TexWidthMask[t] = kBuiltinSide - 1;
    table.TexHeightMask[t] = kBuiltinSide - 1;
    table.TexShift[t] = SideShift(kBuiltinSide);
}

void Mark(std::array<uint8_t, MaxTextures>& used, int32_t base, int32_t k) {
    // Added in 64 bits so that a large base cannot overflow; numbers outside the table are
    // ignored.
    const int64_t t = int64_t{base} + k;
    if (t >= 0 && t < MaxTextures) used[t] = 1;
}

void MarkObjectTextures(const ObjRecord& o, std::array<uint8_t, MaxTextures>& used) {
    // Ani is the last frame's offset, so 0 marks one texture per base and 3 marks four, base to
    // base + 3. A negative value marks none. The cap bounds the loop for huge values.
    const int32_t frames = std::min(o.Ani, MaxTextures - 1);
    for (int32_t k = 0; k <= frames; ++k) {
        Mark(used, o.TexBase, k);
        // The other bases count only while the matching surface property is switched on, so a base
        // left over in an unused field loads nothing.
        if (o.Glow != 0.0f) Mark(used, o.GloBase, k);
        if (o.Reflect > 0) Mark(used, o.MirBase, k);
        if (o.Bmn == 1) Mark(used, o.BumBase, k);
        if (o.Pht != 0) Mark(used, o.PhtBase, k);
        if (o.Dft != 0) Mark(used, o.DftBase, k);
        if ((o.Gen & 2) != 0) Mark(used, o.Shg, k);
    }
}

// A picture block that holds all the texels its header promises.
bool HoldsTexels(const PictureHeader* image) {
    if (!image || image->width <= 0 || image->height <= 0) return false;
    // Widened before multiplying, since the product of two large sides would overflow 32 bits.
    const uint64_t texelBytes = uint64_t(image->width) * uint64_t(image->height) * 2;
    const uint32_t blockSize = MemoryManager::MemBlockSize(image);
    // The first test keeps the unsigned subtraction from wrapping round to a huge size. An 8 x 8
    // picture needs 128 texel bytes on top of the header and these 4.
    return blockSize >= 4 && blockSize - 4 >= sizeof(PictureHeader) + texelBytes;
}

bool LoadSlot(int32_t t, int32_t brightness, const TextureSource& source) {
    PictureHeader* image = source.load ? source.load(t) : nullptr;
    // Checked before anything is written to the table, so a refused picture leaves the slot
    // showing the checker.
    if (!HoldsTexels(image)) {
        // The table keeps no pointer to a refused picture, so it goes back to the source here.
        if (image && source.release) source.release(image);
        return false;
    }
    const int32_t w = image->width, h = image->height;
    TextureTable.Image[t] = image;
    uint16_t* texels = PicturePixels16(image);
    TextureTable.TexPixels[t] = texels;
    const int32_t ws = SideShift(w), hs = SideShift(h);
    // Both sides must qualify, or masks and shift all become 0. A 256 x 128 picture gets masks 255
    // and 127 and shift 8; a 100 x 128 one gets zeros.
    const bool regular = ws > 0 && hs > 0;
    TextureTable.TexWidthMask[t] = regular ? w - 1 : 0;
    TextureTable.TexHeightMask[t] = regular ? h - 1 : 0;
    TextureTable.TexShift[t] = regular ? ws : 0;
    TextureTable.TextureMemory += int64_t{w} * h * 2;
    // Rewrites the picture's own texels, so a second pass over the same block would brighten it
    // again.
    BrightenTexels(texels, size_t(w) * size_t(h), brightness);
    return true;
}

}  // namespace

void BrightenTexels(uint16_t* pixels, size_t count, int32_t brightness) {
    if (brightness == 0) return;
    // A brightness of 50 gives 1.5: channel value 10 becomes 15, and 25 becomes 37.5, which stops
    // at the limit of 31 for red and blue.
    const float factor = 1.0f + static_cast<float>(brightness) * 0.01f;
    // Channels below -100 percent would turn negative: they stop at 0.
    auto scale = [factor](int32_t value, int32_t limit) {
        const float v = static_cast<float>(value) * factor;
        if (!(v > 0.0f)) return 0;
        return v >= static_cast<float>(limit) ? limit : static_cast<int32_t>(v);
    };
    // A channel has just 32 or 64 values, so each result is worked out once, already shifted into
    // place, and a texel costs three lookups.
    std::array<uint16_t, 32> red{}, blue{};
    std::array<uint16_t, 64> green{};
    for (int32_t v = 0; v < 32; ++v) {
        red[v] = static_cast<uint16_t>(scale(v, 31) << 11);
        blue[v] = static_cast<uint16_t>(scale(v, 31));
    }
    for (int32_t v = 0; v < 64; ++v) green[v] = static_cast<uint16_t>(scale(v, 63) << 5);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t p = pixels[i];
        pixels[i] = static_cast<uint16_t>(red[p >> 11] | green[(p >> 5) & 0x3F] | blue[p & 0x1F]);
    }
}

void FreeTextureTable() {
    for (int32_t t = 0; t < MaxTextures; ++t) ShowBuiltin(TextureTable, t);
    TextureTable.TextureUsed.fill(0);
    TextureTable.TextureMemory = 0;
}

void SetupTextureTable(const SceneState& s, int32_t loadAll, int32_t brightness,
                       const TextureSource& source) {
    // Comes first so that no pointer, mark or byte count from an earlier set-up survives into this
    // one.
    FreeTextureTable();
    auto& used = TextureTable.TextureUsed;
    if (loadAll != 0) used.fill(1);
    // Keeps the walk inside ObjTable whatever the count says.
    const int32_t count = std::clamp(s.ObjCount, 0, MaxObjects);
    for (int32_t obj = 0; obj < count; ++obj) MarkObjectTextures(s.ObjTable[obj], used);

    int32_t missing = 0;
    for (int32_t t = 0; t < MaxTextures; ++t) {
        if (!used[t]) continue;
        // Numbers at or past the source's count are never requested; they count as missing, as do
        // entries that fail to load.
        if (t < source.count && LoadSlot(t, brightness, source)) continue;
        ++missing;
    }
    // With load-all, the slots past the pool are expected to be empty.
    if (missing > 0 && loadAll == 0) {
        LogSceneError(
            "%d textures used by the scene are not in the ray pool (%d entries); "
            "they show a placeholder",
            missing, source.count);
    }
}

void SetupTextureTable(int32_t loadAll, const TextureSource& source) {
    SetupTextureTable(Scene, loadAll, Config.texturebrightness, source);
}

int32_t TextureWidth(int32_t t) {
    if (!IsTextureNumber(t)) return 0;
    const PictureHeader* image = TextureTable.Image[t];
    // An empty slot reports the checker's width, in line with the masks it shows; a number outside
    // the table gives 0.
    return image ? image->width : g_builtin.header.width;
}
