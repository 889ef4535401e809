// The system analysis on recorded processor answers, the clock vote, memory
// and operating system; and one live run on this machine.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "BrowserTestSupport.h"
#include "SystemAnalyse.h"

namespace browser {
namespace {

using test::FakeProbe;
using test::RecordingPrompts;

// Plays recorded CPUID answers to the system analysis and checks the record it fills in. Builder
// functions describe one processor each, and the Analyse helper runs the whole analysis on such a
// probe and expects no message. The decoding, naming and voting rules are also called directly;
// the decoding and naming rules return true only when they changed the record, so applying them to
// a finished record must return false. Throughout, -1 means unknown. The last two tests use the
// real machine and compare with plain limits and the kernel's own flags.
void SetIntelVendor(FakeProbe& p, uint32_t maxLeaf, uint32_t maxExtended) {
    p.Set(0, {maxLeaf, 0x756E6547, 0x6C65746E, 0x49656E69});  // "GenuineIntel"
    p.Set(0x80000000, {maxExtended, 0, 0, 0});
}

// The registers are given as EAX, EBX, ECX, EDX, but the vendor text is read as EBX, EDX, ECX:
// "Auth", "enti", "cAMD". EAX holds the highest leaf that may be asked.
void SetAmdVendor(FakeProbe& p, uint32_t maxLeaf, uint32_t maxExtended) {
    p.Set(0, {maxLeaf, 0x68747541, 0x444D4163, 0x69746E65});  // "AuthenticAMD"
    p.Set(0x80000000, {maxExtended, 0, 0, 0});
}

// A Pentium 4 of 2002 (family 15, model 2, stepping 7, brand 9).
FakeProbe OldIntel() {
    FakeProbe p;
    SetIntelVendor(p, 2, 0x80000004);
    // The signature 0xF27 holds stepping 7, model 2 and family 15 from the low digit up. In EBX
    // the lowest byte is the brand index 9, and bits 16 to 23 give one logical processor.
    p.Set(1, {0x00000F27, 0x00010809, 0x00000000, 0xBFEBFBFF});
    // The lowest byte of EAX is the number of times to run the leaf. The other bytes are cache
    // descriptors, and a zero byte is empty.
    p.Set(2, {0x665B5001, 0x00000000, 0x00000000, 0x007B7040});
    // The brand string is present here, yet the expected name comes from the naming table.
    p.SetBrand("      Intel(R) Pentium(R) 4 CPU 2.40GHz");
    return p;
}

// An Athlon XP of 2002 (family 6, model 8, stepping 1).
FakeProbe OldAmd() {
    FakeProbe p;
    SetAmdVendor(p, 1, 0x80000008);
    // In EDX bit 25 (SSE) is set and bit 26 (SSE2) is clear.
    p.Set(1, {0x00000681, 0x00000000, 0x00000000, 0x0383FBFF});
    // Bits 31, 30 and 22 of EDX announce 3DNow!, its extension and the AMD extension of MMX.
    p.Set(0x80000001, {0x00000681, 0x00000000, 0x00000000, 0xC1C3FBFF});
    // ECX describes the data cache and EDX the code cache. 0x40020140 reads as 64 KB, 2 ways, one
    // line per tag and 64-byte lines.
    p.Set(0x80000005, {0x0408FF08, 0xFF20FF10, 0x40020140, 0x40020140});
    // ECX describes the second level: 0x0100 is 256 KB, and the digit 8 is a code that stands for
    // 16 ways.
    p.Set(0x80000006, {0x00000000, 0x41004100, 0x01008140, 0x00000000});
    return p;
}

// A current Intel desktop processor (family 6, extended model 0xB, model 7).
FakeProbe CurrentIntel() {
    FakeProbe p;
    SetIntelVendor(p, 0x20, 0x80000008);
    // The extended model 0xB sits above the family and model digits, in bits 16 to 19.
    p.Set(1, {0x000B0671, 0x00800800, 0x7FFAFBFF, 0xBFEBFBFF});
    // Descriptor 0xFF says that leaf 2 has no cache data and that leaf 4 must be asked.
    p.Set(2, {0x00FEFF01, 0x000000F0, 0x00000000, 0x00000000});
    // Ways, line size and sets are each stored less one: 12 ways x 64 bytes x 64 sets = 49152
    // bytes, or 48 KB. The low digits of EAX give the type and the level.
    p.Set(4, {0x00000121, 0x02C0003F, 63, 0}, 0);     // L1 data 48 KB 12-way
    p.Set(4, {0x00000122, 0x01C0003F, 63, 0}, 1);     // L1 code 32 KB 8-way
    p.Set(4, {0x00000143, 0x03C0003F, 2047, 0}, 2);   // L2 2 MB 16-way
    p.Set(4, {0x00000163, 0x02C0003F, 40959, 0}, 3);  // L3 30 MB 12-way
    // A cache type of 0 ends the list.
    p.Set(4, {0, 0, 0, 0}, 4);
    p.SetBrand("13th Gen Intel(R) Core(TM) i7-13700K");
    return p;
}

// A current AMD desktop processor (family 0xF + 0xA, model 0x21).
FakeProbe CurrentAmd() {
    FakeProbe p;
    SetAmdVendor(p, 0x10, 0x80000020);
    p.Set(1, {0x00A20F10, 0x00100800, 0x7ED8320B, 0x178BFBFF});
    // Bits 30 and 31 of EDX are clear, so this processor has no 3DNow!.
    p.Set(0x80000001, {0x00A20F10, 0x20000000, 0x75C237FF, 0x2FD3FBFF});
    // The older cache leaves are answered as well, so the analysis has to choose between them and
    // leaf 0x8000001D.
    p.Set(0x80000005, {0xFF40FF40, 0xFF40FF40, 0x20080140, 0x20080140});
    p.Set(0x80000006, {0x48002200, 0x68004200, 0x02006140, 0x01009140});
    p.Set(0x8000001D, {0x00004121, 0x01C0003F, 63, 0}, 0);
    p.Set(0x8000001D, {0x00004122, 0x01C0003F, 63, 0}, 1);
    p.Set(0x8000001D, {0x00004143, 0x01C0003F, 1023, 0}, 2);
    // 16 ways x 64 bytes x 32768 sets make 32 MB.
    p.Set(0x8000001D, {0x0003C163, 0x03C0003F, 32767, 0}, 3);
    p.Set(0x8000001D, {0, 0, 0, 0}, 4);
    // The blanks at the end belong to the recorded string and must be cut from the name.
    p.SetBrand("AMD Ryzen 7 5800X 8-Core Processor             ");
    return p;
}

// An Athlon 64 X2 of 2005 (family 15, extended model 2, model 3): SSE3, and
// no deterministic cache leaf.
FakeProbe Athlon64X2() {
    FakeProbe p;
    // The highest extended leaf lies below 0x8000001D, so the older cache leaves have to serve.
    SetAmdVendor(p, 1, 0x80000018);
    // Bit 0 of ECX is SSE3. EDX bit 28 and the count of 2 in EBX would look like Hyper-Threading
    // on an Intel processor.
    p.Set(1, {0x00020F32, 0x00020800, 0x00000001, 0x178BFBFF});
    p.Set(0x80000001, {0x00020F32, 0x00000000, 0x00000003, 0xE3D3FBFF});
    p.Set(0x80000005, {0xFF08FF08, 0xFF20FF20, 0x40020140, 0x40020140});
    p.Set(0x80000006, {0x00000000, 0x42004200, 0x04008140, 0x00000000});
    p.SetBrand("AMD Athlon(tm) 64 X2 Dual Core Processor 4800+");
    return p;
}

// The AMD EPYC the project is built on (family 15 + 11, model 2): the
// deterministic cache leaf is announced but answers nothing, so the caches
// come from leaves 0x80000005 and 0x80000006 (first level 8-way and 12-way).
FakeProbe EpycWithoutCacheLeaf() {
    FakeProbe p;
    SetAmdVendor(p, 0x0D, 0x80000021);
    p.Set(1, {0x00B00F21, 0x07FE0800, 0xFED83203, 0x178BFBFF});
    p.Set(0x80000001, {0x00B00F21, 0x40000000, 0x440001F1, 0x25D3FBFF});
    // The data cache reads as 48 KB (0x30) with 12 ways (0x0C), the code cache as 32 KB with 8
    // ways.
    p.Set(0x80000005, {0xFF60FF40, 0xFF60FF40, 0x300C0140, 0x20080140});
    p.Set(0x80000006, {0x40802040, 0x60804040, 0x04006140, 0x0FE09140});
    // The first answer already has cache type 0, so the list is empty although the leaf is within
    // the announced range.
    p.Set(0x8000001D, {0, 0, 0, 0});
    p.SetBrand("AMD EPYC");
    return p;
}

// Any message fails the test that called this, so a case that expects one has to run the analysis
// itself.
CSystemInfo Analyse(FakeProbe& probe) {
    RecordingPrompts prompts;
    CSystemAnalyse analyse(&probe);
    CSystemInfo info;
    analyse.Analyse(info);
    EXPECT_TRUE(prompts.messages.empty());
    return info;
}

TEST(SystemAnalyse, OldIntelByTheNamingTables) {
    FakeProbe probe = OldIntel();
    CSystemInfo s = Analyse(probe);
    EXPECT_EQ(s.Vendor, "GenuineIntel");
    EXPECT_EQ(s.MaxStandardLevel, 2);
    // Only the part below the high bit is stored: 0x80000004 becomes 4.
    EXPECT_EQ(s.MaxExtendedLevel, 4);
    EXPECT_EQ(s.Family, 15);
    EXPECT_EQ(s.Model, 2);
    EXPECT_EQ(s.Stepping, 7);
    EXPECT_EQ(s.BrandIndex, 9);
    EXPECT_EQ(s.CpuType, 0);
    // This field keeps the whole signature, from which family, model and stepping were taken.
    EXPECT_EQ(s.Reserved, 0xF27);
    EXPECT_EQ(s.CpuName, "Intel(r) Pentium(r) 4");
    // The bytes are gathered by their position across the registers, not register by register:
    // first 0x40 from EDX, then 0x50 and 0x70, 0x5B and 0x7B, and last 0x66. Zero bytes take no
    // slot, and -1 marks the first free one.
    EXPECT_EQ((std::vector<int32_t>(s.Descriptors.begin(), s.Descriptors.begin() + 7)),
              (std::vector<int32_t>{0x40, 0x50, 0x70, 0x5B, 0x7B, 0x66, -1}));
    // Descriptor 0x70 is a trace cache of 12 K uOps, so the flag is 1 and there is no line size.
    EXPECT_EQ(s.L1CodeCache, CCacheInfo({8, -1, 12, 1, -1}));
    EXPECT_EQ(s.L1DataCache, CCacheInfo({4, 64, 8, 0, -1}));
    // This comes from descriptor 0x7B, as the data cache above comes from 0x66.
    EXPECT_EQ(s.L2Cache, CCacheInfo({8, 64, 512, 0, -1}));
    EXPECT_EQ(s.L3Cache, CCacheInfo());
    EXPECT_EQ(s.HasTSC, 1);
    EXPECT_EQ(s.HasMMX, 1);
    EXPECT_EQ(s.HasSSE, 1);
    EXPECT_EQ(s.HasSSE2, 1);
    EXPECT_EQ(s.HasSSE3, 0);
    // The feature bit itself is set in EDX, so the count of logical processors decides.
    EXPECT_EQ(s.HasHyperThreading, 0);  // one logical processor
    EXPECT_EQ(s.Has3DNow, 0);
    EXPECT_EQ(s.ClockMHz, 2000);
}

TEST(SystemAnalyse, OldAmdByTheNamingTables) {
    FakeProbe probe = OldAmd();
    CSystemInfo s = Analyse(probe);
    EXPECT_EQ(s.Vendor, "AuthenticAMD");
    EXPECT_EQ(s.Family, 6);
    EXPECT_EQ(s.Model, 8);
    // Brand index and processor type are filled for Intel only and stay unknown here.
    EXPECT_EQ(s.BrandIndex, -1);
    EXPECT_EQ(s.CpuType, -1);
    EXPECT_EQ(s.CpuName, "AMD Athlon(tm) XP");
    EXPECT_EQ(s.L1DataCache, CCacheInfo({2, 64, 64, 0, 2}));
    EXPECT_EQ(s.L1CodeCache, CCacheInfo({2, 64, 64, 0, 2}));
    // The stored code 8 means 16 ways at this level, while the 2 of the first-level caches above
    // is the number of ways itself.
    EXPECT_EQ(s.L2Cache, CCacheInfo({16, 64, 256, 0, 8}));
    EXPECT_EQ(s.L3Cache, CCacheInfo());
    EXPECT_EQ(s.Has3DNow, 1);
    EXPECT_EQ(s.Has3DNowExt, 1);
    EXPECT_EQ(s.HasAmdMmxExt, 1);
    EXPECT_EQ(s.HasSSE, 1);
    EXPECT_EQ(s.HasSSE2, 0);  // the Athlon XP has none
    EXPECT_EQ(s.HasSSE3, 0);
    EXPECT_EQ(s.Descriptors[0], -1);
}

TEST(SystemAnalyse, CurrentIntelKeepsItsBrandStringAndCachesFromLeaf4) {
    FakeProbe probe = CurrentIntel();
    CSystemInfo s = Analyse(probe);
    EXPECT_EQ(s.Reserved, 0xB0671);
    EXPECT_EQ(s.Family, 6);
    // The extended model is not added in: the model stays 7 and 0xB is found only in the full
    // signature.
    EXPECT_EQ(s.Model, 7);
    EXPECT_EQ(s.CpuName, "13th Gen Intel(R) Core(TM) i7-13700K");
    // The last field stays -1 because leaf 4 gives the number of ways directly, without a code to
    // translate.
    EXPECT_EQ(s.L1DataCache, CCacheInfo({12, 64, 48, 0, -1}));
    EXPECT_EQ(s.L1CodeCache, CCacheInfo({8, 64, 32, 0, -1}));
    EXPECT_EQ(s.L2Cache, CCacheInfo({16, 64, 2048, 0, -1}));
    EXPECT_EQ(s.L3Cache, CCacheInfo({12, 64, 30720, 0, -1}));
    EXPECT_EQ(s.HasSSE3, 1);
    // Loading the entry again changes nothing.
    CSystemInfo loaded = s;
    // The brand string must survive this, as the naming tables do not know such a processor by
    // name.
    EXPECT_FALSE(CSystemAnalyse::ApplyProcessorRules(loaded));
    EXPECT_EQ(loaded.CpuName, s.CpuName);
}

TEST(SystemAnalyse, CurrentAmdTakesAllCachesFromTheDeterministicLeaf) {
    FakeProbe probe = CurrentAmd();
    CSystemInfo s = Analyse(probe);
    EXPECT_EQ(s.Reserved, 0xA20F10);
    EXPECT_EQ(s.CpuName, "AMD Ryzen 7 5800X 8-Core Processor");
    // Leaf 0x80000005 would give the same 8 ways, 64 bytes and 32 KB. Only the code of -1 shows
    // that the deterministic leaf was used; the older leaf would have left an 8 there.
    EXPECT_EQ(s.L1DataCache, CCacheInfo({8, 64, 32, 0, -1}));
    EXPECT_EQ(s.L2Cache, CCacheInfo({8, 64, 512, 0, -1}));
    EXPECT_EQ(s.L3Cache, CCacheInfo({16, 64, 32768, 0, -1}));
    EXPECT_EQ(s.Has3DNow, 0);
    EXPECT_EQ(s.HasSSE2, 1);
    EXPECT_EQ(s.HasSSE3, 1);
    EXPECT_EQ(s.HasHyperThreading, 0);  // not examined on AMD
    CSystemInfo loaded = s;
    EXPECT_FALSE(CSystemAnalyse::ApplyProcessorRules(loaded));
}

// What the recorded AMD leaves say, feature bits and first-level ways alike;
// loading the result again keeps it.
TEST(SystemAnalyse, AmdLeavesGiveTheirFeaturesAndFirstLevelWays) {
    const struct {
        const char* name;
        // A function pointer lets each case build its own fresh probe.
        FakeProbe (*probe)();
        int32_t sse2, sse3, threeDNow;
        CCacheInfo code, data, l2;
    } cases[] = {
        {"Athlon XP", OldAmd, 0, 0, 1, {2, 64, 64, 0, 2}, {2, 64, 64, 0, 2}, {16, 64, 256, 0, 8}},
        {"Athlon 64 X2",
         Athlon64X2,
         1,
         1,
         1,
         {2, 64, 64, 0, 2},
         {2, 64, 64, 0, 2},
         {16, 64, 1024, 0, 8}},
        {"EPYC",
         EpycWithoutCacheLeaf,
         1,
         1,
         0,
         {8, 64, 32, 0, 8},
         {12, 64, 48, 0, 12},
         {8, 64, 1024, 0, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProbe probe = c.probe();
        CSystemInfo s = Analyse(probe);
        EXPECT_EQ(s.HasSSE, 1);
        EXPECT_EQ(s.HasSSE2, c.sse2);
        EXPECT_EQ(s.HasSSE3, c.sse3);
        EXPECT_EQ(s.Has3DNow, c.threeDNow);
        // The Athlon 64 X2 sets the feature bit and counts two logical processors, and still gives
        // 0.
        EXPECT_EQ(s.HasHyperThreading, 0);
        EXPECT_EQ(s.L1CodeCache, c.code);
        EXPECT_EQ(s.L1DataCache, c.data);
        EXPECT_EQ(s.L2Cache, c.l2);
        // The EPYC does fill the third-level register of leaf 0x80000006, but the record is
        // expected to stay empty.
        EXPECT_EQ(s.L3Cache, CCacheInfo());
        CSystemInfo loaded = s;
        EXPECT_FALSE(CSystemAnalyse::ApplyProcessorRules(loaded));
        // The EPYC's code cache stores 8. Read as a second-level code, that would turn its 8 ways
        // into 16 on loading.
        EXPECT_EQ(loaded.L1CodeCache, s.L1CodeCache);
        EXPECT_EQ(loaded.L1DataCache, s.L1DataCache);
    }
}

// A first-level cache reports its ways as a count, the second and third
// level as a code of the table; the same stored number means different ways.
TEST(SystemAnalyse, AmdWaysByCacheLevel) {
    // A first-level count of 0xFF and a second-level code of 15 both mean fully associative,
    // stored as 256. A 0 gives -1.
    const struct {
        int32_t mask, code, ways;
    } cases[] = {
        {kCacheL1Code, 8, 8}, {kCacheL1Data, 12, 12},    {kCacheL1Data, 2, 2},
        {kCacheL1Code, 1, 1}, {kCacheL1Data, 0xFF, 256}, {kCacheL1Code, 0, -1},
        {kCacheL2, 8, 16},    {kCacheL2, 6, 8},          {kCacheL2, 15, 256},
        {kCacheL3, 8, 16},    {kCacheL3, 0, -1},
    };
    const CSystemInfo record;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << ", code " << c.code);
        // -7 can be no result, so the first call must change the ways and return true. The second
        // finds them in place and returns false.
        CCacheInfo cache{-7, 64, 32, 0, c.code};
        EXPECT_TRUE(CSystemAnalyse::DecodeAmdAssociativity(cache, record, c.mask));
        EXPECT_EQ(cache, CCacheInfo({c.ways, 64, 32, 0, c.code}));
        EXPECT_FALSE(CSystemAnalyse::DecodeAmdAssociativity(cache, record, c.mask));
    }
    // Numbers no processor reports leave the ways alone.
    for (int32_t mask : {kCacheL1Code, kCacheL1Data, kCacheL2}) {
        for (int32_t code : {-1, 256, 100000, -5}) {
            CCacheInfo cache{4, 64, 32, 0, code};
            EXPECT_FALSE(CSystemAnalyse::DecodeAmdAssociativity(cache, record, mask)) << code;
            EXPECT_EQ(cache.Associativity, 4);
        }
    }
    // 0xFF is valid for the first level only. The second-level code has four bits, so nothing
    // above 15 is translated.
    CCacheInfo l2{4, 64, 512, 0, 0xFF};
    EXPECT_FALSE(CSystemAnalyse::DecodeAmdAssociativity(l2, record, kCacheL2));
    EXPECT_EQ(l2.Associativity, 4);
}

TEST(SystemAnalyse, OtherVendorsAndNoIdentification) {
    FakeProbe via;
    via.Set(0, {1, 0x746E6543, 0x736C7561, 0x48727561});  // "CentaurHauls"
    CSystemInfo s = Analyse(via);
    // A vendor without rules of its own gives its vendor text as the name, and the signature is
    // not evaluated.
    EXPECT_EQ(s.CpuName, "CentaurHauls");
    EXPECT_EQ(s.Family, -1);
    // The probe has no answer for leaf 0x80000000, so the extended level stays unknown.
    EXPECT_EQ(s.MaxExtendedLevel, -1);

    FakeProbe none;
    // Without CPUID the processor stays unnamed, but memory does not depend on it and is still
    // filled in.
    none.hasCpuid = false;
    s = Analyse(none);
    EXPECT_EQ(s.CpuName, "Unknown CPU");
    EXPECT_EQ(s.ClockMHz, -1);  // no time-stamp counter found
    EXPECT_EQ(s.MemoryMB, 512);
}

TEST(SystemAnalyse, IntelDescriptorRules) {
    CSystemInfo r;
    CCacheInfo cache;
    r.Descriptors = {};
    // Every slot has to be -1 first, because 0 would not mark a free slot.
    r.Descriptors.fill(-1);
    r.Descriptors[0] = 0x2C;
    r.Descriptors[1] = 0x30;
    // The mask picks the cache that is asked for: 0x2C describes the data cache, and 0x30 in the
    // next slot the code cache.
    EXPECT_TRUE(CSystemAnalyse::DecodeIntelCache(cache, r, kCacheL1Data));
    EXPECT_EQ(cache, CCacheInfo({8, 64, 32, 0, -1}));
    EXPECT_FALSE(CSystemAnalyse::DecodeIntelCache(cache, r, kCacheL1Data));  // no change
    CCacheInfo code;
    EXPECT_TRUE(CSystemAnalyse::DecodeIntelCache(code, r, kCacheL1Code));
    EXPECT_EQ(code.Size, 32);
    // Both descriptors name a second-level cache, 0x43 with 512 KB and 0x7C with 1 MB.
    r.Descriptors[0] = 0x43;
    r.Descriptors[1] = 0x7C;
    CCacheInfo l2;
    CSystemAnalyse::DecodeIntelCache(l2, r, kCacheL2);
    EXPECT_EQ(l2, CCacheInfo({4, 32, 512, 0, -1}));  // the first slot decides
    // Neither descriptor names a third level, so the cache must keep even these odd values.
    CCacheInfo untouched{3, 3, 3, 0, 3};
    EXPECT_FALSE(CSystemAnalyse::DecodeIntelCache(untouched, r, kCacheL3));
    EXPECT_EQ(untouched, CCacheInfo({3, 3, 3, 0, 3}));

    // More than 32 descriptor bytes over two runs of leaf 2.
    FakeProbe p;
    SetIntelVendor(p, 2, 0x80000000);
    p.Set(1, {0x00000F27, 0, 0, 0});
    // One run gives 3 + 4 + 4 + 4 = 15 descriptor bytes. Two runs fill slots 0 to 29, so the slots
    // checked below are filled by the third, and the bytes left over must be dropped.
    p.Set(2, {0x01010103, 0x01010101, 0x01010101, 0x01010101});  // 3 runs, 45 bytes
    CSystemAnalyse a(&p);
    CSystemInfo info;
    RecordingPrompts prompts;
    a.Analyse(info);
    EXPECT_EQ(info.Descriptors[31], 1);
    EXPECT_EQ(info.Descriptors[30], 1);
}

TEST(SystemAnalyse, NameTables) {
    // Family 6, model 5 is told apart by its second-level cache: 0, 512 and 1024 KB have names of
    // their own, while 256 KB and an unknown size give the general name. Other rows depend on the
    // brand index.
    const struct {
        int family, model, brand, l2;
        const char* name;
    } intel[] = {
        {6, 5, 0, 0, "Intel(r) Celeron(r)"},
        {6, 5, 0, 512, "Intel(r) Pentium(r) II"},
        {6, 5, 0, 1024, "Intel(r) Pentium(r) II Xeon(tm)"},
        {6, 5, 0, 256, "Intel(r) Processor"},
        {6, 5, 0, -1, "Intel(r) Processor"},
        {15, 2, 14, 0, "Intel(r) Pentium(r) 4-M"},
        {15, 5, 0, 0, "Intel(r) Processor"},
        {6, 9, 22, 0, "Intel(r) Pentium(r) M"},
        {6, 11, 6, 0, "Intel(r) Pentium(r) III-M"},
        {5, 4, 0, 0, "Intel(r) Pentium(r) MMX(tm)"},
    };
    for (const auto& c : intel) {
        CSystemInfo r;
        r.Family = c.family;
        r.Model = c.model;
        r.BrandIndex = c.brand;
        // The name can depend on this size, so the caches have to be decoded before the processor
        // is named.
        r.L2Cache.Size = c.l2;
        CSystemAnalyse::NameIntelCpu(r);
        EXPECT_EQ(r.CpuName, c.name) << c.family << "/" << c.model;
        EXPECT_FALSE(CSystemAnalyse::NameIntelCpu(r));  // the same name again
    }
    // The AMD names depend on family and model only. A model outside the table, such as 15/6, gets
    // the general name.
    const struct {
        int family, model;
        const char* name;
    } amd[] = {
        {5, 0, "AMD-K5(tm)"},         {5, 8, "AMD-K6(r)-2"},           {6, 3, "AMD Duron(tm)"},
        {15, 4, "AMD Athlon(tm) 64"}, {15, 5, "AMD Athlon(tm) 64 FX"}, {15, 6, "AMD Processor"}};
    for (const auto& c : amd) {
        CSystemInfo r;
        r.Family = c.family;
        r.Model = c.model;
        EXPECT_TRUE(CSystemAnalyse::NameAmdCpu(r));
        EXPECT_EQ(r.CpuName, c.name);
    }
}

TEST(SystemAnalyse, AmdCacheRules) {
    FakeProbe p = OldAmd();
    // Leaf 0x80000006 still says 256 KB. For this one stepping the record must hold 64 KB instead.
    p.Set(1, {0x00000630, 0, 0, 0x0383FBFF});  // family 6, model 3, stepping 0
    CSystemInfo s = Analyse(p);
    EXPECT_EQ(s.L2Cache.Size, 64);
    // One stepping later the reported 256 KB are taken as they are.
    p.Set(1, {0x00000631, 0, 0, 0x0383FBFF});
    FakeProbe p2 = p;
    s = Analyse(p2);
    EXPECT_EQ(s.L2Cache.Size, 256);

    CCacheInfo c{-1, 64, 64, 0, 15};
    // With a mask of 0 the number is read as a table code: 15 gives 256 ways, not 15.
    EXPECT_TRUE(CSystemAnalyse::DecodeAmdAssociativity(c, s, 0));
    EXPECT_EQ(c.Associativity, 256);
    // Code 3 is not translated, so the ways found before stay and the call returns false.
    c.AssocCode = 3;
    EXPECT_FALSE(CSystemAnalyse::DecodeAmdAssociativity(c, s, 0));
    EXPECT_EQ(c.Associativity, 256);

    FakeProbe small;
    // The highest extended leaf is 0x80000001, so the cache leaves must not be read and all caches
    // stay at their defaults.
    SetAmdVendor(small, 1, 0x80000001);
    small.Set(1, {0x00000681, 0, 0, 0x0383FBFF});
    s = Analyse(small);
    EXPECT_EQ(s.L1DataCache, CCacheInfo());
    EXPECT_EQ(s.L2Cache, CCacheInfo());
}

TEST(SystemAnalyse, ClockMeasurementsAndVote) {
    struct Case {
        std::vector<uint64_t> clock;
        int32_t result;
        bool message;
    };
    // Eleven readings, as many as VoteClock takes: six of 1000 and five of 1010. An average would
    // give about 1005, but the vote gives 1000.
    std::vector<uint64_t> alternating;
    for (int i = 0; i < 11; ++i) alternating.push_back(i % 2 ? 1010 : 1000);
    // 1000 and 1300 lie too far apart to agree, so that case ends with -1 and the only message.
    const Case cases[] = {
        {{2001, 2000, 2001}, 2001, false},
        {alternating, 1000, false},
        {{1000, 1300}, -1, true},
        {{1000, 1001, 1100, 1101, 1102}, 1102, false},
    };
    for (const Case& c : cases) {
        // This processor announces a time-stamp counter, without which the clock would not be
        // measured.
        FakeProbe p = OldIntel();
        p.clock = c.clock;
        RecordingPrompts prompts;
        CSystemAnalyse analyse(&p);
        CSystemInfo info;
        analyse.Analyse(info);
        EXPECT_EQ(info.ClockMHz, c.result);
        // This has to stop the test on a wrong count, because the first message is read next.
        ASSERT_EQ(prompts.messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(prompts.messages[0],
                      "System analyse: Reference clock instable,\ncan't measure CPU frequency !");
        }
    }
    // 9 occurs three times and each other value once, but it first appears in slot 8, so the first
    // of the remaining values wins.
    std::array<int32_t, 11> late{1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9};
    EXPECT_EQ(VoteClock(late), 1);  // values first seen in slots 8 to 10 cannot win
    // 5 and 6 both occur twice. The three zeros start in slot 8 and are out for the same reason as
    // above.
    std::array<int32_t, 11> tie{5, 6, 6, 5, 1, 2, 3, 4, 0, 0, 0};
    EXPECT_EQ(VoteClock(tie), 5);  // ties go to the value first measured

    // CPUID still announces the counter, but the probe cannot read it. That gives -1 without a
    // message.
    FakeProbe noCounter = OldIntel();
    noCounter.hasCounter = false;
    EXPECT_EQ(Analyse(noCounter).ClockMHz, -1);
}

TEST(SystemAnalyse, MemoryAndOperatingSystem) {
    // 536330240 bytes are about 511.5 MB. The result is a multiple of 8, so this becomes 512.
    EXPECT_EQ(MemoryMegabytes(536330240), 512);
    EXPECT_EQ(MemoryMegabytes(uint64_t{1} << 29), 512);
    // 1020 lies midway between 1016 and 1024 and goes up.
    EXPECT_EQ(MemoryMegabytes(uint64_t{1020} << 20), 1024);
    EXPECT_EQ(MemoryMegabytes(uint64_t{24} << 30), 24576);
    // 2^60 bytes would be 2^40 MB, too much for 32 bits, so the result stops at the largest
    // multiple of 8 that fits.
    EXPECT_EQ(MemoryMegabytes(uint64_t{1} << 60), 0x7FFFFFF8);

    using P = OsVersionInfo::Platform;
    // On this platform the minor version tells the systems apart: 0, 10 and 90 give 120, 121 and
    // 122.
    EXPECT_EQ(WindowsOsNameId(P::Windows9x, 4, 10), 121);
    EXPECT_EQ(WindowsOsNameId(P::Windows9x, 4, 90), 122);
    EXPECT_EQ(WindowsOsNameId(P::Windows9x, 4, 0), 120);
    EXPECT_EQ(WindowsOsNameId(P::WindowsNT, 5, 2), 125);
    EXPECT_EQ(WindowsOsNameId(P::WindowsNT, 6, 0), 126);

    FakeProbe p = OldIntel();
    CSystemInfo s = Analyse(p);
    EXPECT_EQ(s.OsName, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(s.OsMajor, 6);
    EXPECT_EQ(s.OsMinor, 1);
    EXPECT_EQ(s.OsBuild, 0);
    // Windows 9x repeats its version 4.10 in the upper half of the build number (0x040A), so only
    // the lower half, 0x08AE, may be kept.
    p.os = OsVersionInfo{P::Windows9x, 4, 10, 0x040A08AE, ""};
    FakeProbe p2 = p;
    s = Analyse(p2);
    EXPECT_EQ(s.OsName, "Microsoft(r) Windows(r) 98");
    EXPECT_EQ(s.OsBuild, 0x08AE);
    FakeProbe p3 = OldIntel();
    p3.os = std::nullopt;
    EXPECT_EQ(Analyse(p3).OsName, "Unknown OS-Version");

    int32_t major = -1, minor = -1, build = -1;
    ParseKernelRelease("6.1.0-18-amd64", major, minor, build);
    // One number checks all three parts: 6 x 10000 + 1 x 100 + 0. The text after the third number
    // is ignored.
    EXPECT_EQ(major * 10000 + minor * 100 + build, 60100);
    // The reset matters: a release without a third number leaves build untouched, so the 0 from
    // above would remain.
    major = minor = build = -1;
    ParseKernelRelease("5.15", major, minor, build);
    EXPECT_EQ(build, -1);
    // PRETTY_NAME wins although NAME comes first in the text.
    EXPECT_EQ(ParseOsReleaseName("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12\"\n"),
              "Debian GNU/Linux 12");
    // Without PRETTY_NAME the plain NAME serves. The outer quotes, the backslashes and the
    // carriage return are removed.
    EXPECT_EQ(ParseOsReleaseName("NAME='Alpine \\'x\\''\r\n"), "Alpine 'x'");
    EXPECT_EQ(ParseOsReleaseName("ID=arch\n"), "");
}

TEST(SystemAnalyse, LiveRunOnThisMachineGivesSaneValues) {
    RecordingPrompts prompts;  // an unstable clock on a busy machine is reported here
    // Without a probe argument the analysis asks the real machine.
    CSystemAnalyse analyse;
    CSystemInfo s;
    analyse.Analyse(s);
#if defined(__x86_64__) || defined(__i386__)
    // The vendor text is three registers of four characters each.
    EXPECT_EQ(s.Vendor.size(), 12u);
    EXPECT_GE(s.MaxStandardLevel, 1);
    EXPECT_NE(s.CpuName, "N/A");
    EXPECT_NE(s.CpuName, "Unknown CPU");
    EXPECT_EQ(s.HasTSC, 1);
    // -1 is allowed because the vote can fail on a busy machine. A measured value must lie in a
    // plausible range.
    EXPECT_TRUE(s.ClockMHz == -1 || (s.ClockMHz >= 100 && s.ClockMHz <= 10000)) << s.ClockMHz;
#else
    EXPECT_EQ(s.CpuName, "Unknown CPU");
#endif
    EXPECT_GT(s.MemoryMB, 0);
    EXPECT_EQ(s.MemoryMB % 8, 0);
    EXPECT_FALSE(s.OsName.empty());
    EXPECT_GE(s.OsMajor, 2);
}

// The flags of the first processor in /proc/cpuinfo; empty when there is none.
std::set<std::string> KernelCpuFlags() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind("flags", 0) != 0) continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream words(line.substr(colon + 1));
        std::set<std::string> flags;
        // Whole words go into the set, so "sse" is not found merely because "sse2" is there.
        for (std::string w; words >> w;) flags.insert(w);
        return flags;
    }
    return {};
}

TEST(SystemAnalyse, LiveRunAgreesWithTheKernelsFlags) {
    const std::set<std::string> kernel = KernelCpuFlags();
    // Without flags to compare with, every row would wrongly expect 0, so the test is skipped.
    if (kernel.empty()) GTEST_SKIP() << "no processor flags in /proc/cpuinfo";
    RecordingPrompts prompts;
    CSystemAnalyse analyse;
    CSystemInfo s;
    analyse.Analyse(s);
    if (s.Vendor != "GenuineIntel" && s.Vendor != "AuthenticAMD") {
        GTEST_SKIP() << "the analysis reads no extensions of " << s.Vendor;
    }
    // Each row ties a kernel flag to the member that must agree with it. The kernel calls SSE3
    // "pni".
    const struct {
        const char* flag;
        int32_t CSystemInfo::*field;
    } rows[] = {
        {"tsc", &CSystemInfo::HasTSC},  {"mmx", &CSystemInfo::HasMMX},
        {"sse", &CSystemInfo::HasSSE},  {"sse2", &CSystemInfo::HasSSE2},
        {"pni", &CSystemInfo::HasSSE3},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(s.*row.field, kernel.count(row.flag) ? 1 : 0) << row.flag << " on " << s.Vendor;
    }
}

}  // namespace
}  // namespace browser
