/*
 * Identifies the processor, its caches and clock, the memory size and the operating system, and
 * collects them in a CSystemInfo record. All hardware and system queries go through a
 * CSystemProbe, either the caller's or one made here. Analyse runs the steps in a fixed order on
 * m_Info and then copies it out; the clock measurement depends on the time stamp counter flag set
 * by the identification. Raw cache codes are stored in the record beside the decoded values, so
 * ApplyProcessorRules can run the same decoding and naming on an existing record without touching
 * the hardware.
 */
#include "SystemAnalyse.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "BrowserErrors.h"
#include "BrowserStrings.h"
#include "NumberText.h"
#include "TextCodec.h"

namespace browser {
namespace {

// One descriptor's meaning. The kind is a bit tested against the mask given to DecodeIntelCache,
// so a row only applies to its own cache level. Sizes are in kilobytes, and the rows with trace
// set to 1 carry a line size of -1.
struct IntelCacheRow {
    int32_t kind;
    int32_t code;
    int32_t size;
    int32_t ways;
    int32_t lineSize;
    int32_t trace;
};

constexpr IntelCacheRow kIntelCacheTable[] = {
    {1, 0x06, 8, 4, 32, 0},    {1, 0x08, 16, 4, 32, 0},   {2, 0x0A, 8, 2, 32, 0},
    {2, 0x0C, 16, 4, 32, 0},   {8, 0x22, 512, 4, 64, 0},  {8, 0x23, 1024, 8, 64, 0},
    {8, 0x25, 2048, 8, 64, 0}, {8, 0x29, 4096, 8, 64, 0}, {2, 0x2C, 32, 8, 64, 0},
    {1, 0x30, 32, 8, 64, 0},   {4, 0x39, 128, 4, 64, 0},  {4, 0x3B, 128, 2, 64, 0},
    {4, 0x3C, 256, 4, 64, 0},  {4, 0x41, 128, 4, 32, 0},  {4, 0x42, 256, 4, 32, 0},
    {4, 0x43, 512, 4, 32, 0},  {4, 0x44, 1024, 4, 32, 0}, {4, 0x45, 2048, 4, 32, 0},
    {8, 0x46, 4096, 4, 64, 0}, {8, 0x47, 8192, 8, 64, 0}, {2, 0x60, 16, 8, 64, 0},
    {2, 0x66, 8, 4, 64, 0},    {2, 0x67, 16, 4, 64, 0},   {2, 0x68, 32, 4, 64, 0},
    {1, 0x70, 12, 8, -1, 1},   {1, 0x71, 16, 8, -1, 1},   {1, 0x72, 32, 8, -1, 1},
    {4, 0x78, 1024, 8, 64, 0}, {4, 0x79, 128, 8, 64, 0},  {4, 0x7A, 256, 8, 64, 0},
    {4, 0x7B, 512, 8, 64, 0},  {4, 0x7C, 1024, 8, 64, 0}, {4, 0x7D, 2048, 8, 64, 0},
    {4, 0x7F, 512, 2, 64, 0},  {4, 0x82, 256, 8, 32, 0},  {4, 0x83, 512, 8, 32, 0},
    {4, 0x84, 1024, 8, 32, 0}, {4, 0x85, 2048, 8, 32, 0}, {4, 0x86, 512, 4, 64, 0},
    {4, 0x87, 1024, 8, 64, 0},
};

struct AmdAssocRow {
    int32_t code;
    int32_t ways;
};

// Maps second-level codes to ways. 256 stands for fully associative throughout the records, and -1
// for no known value. A code not listed here makes AmdTableWays return nothing, which leaves the
// cache's associativity as it was.
constexpr AmdAssocRow kAmdAssocTable[] = {
    {0, -1}, {1, 1}, {2, 2}, {4, 4}, {6, 8}, {8, 16}, {15, 256},
};

std::optional<int32_t> AmdTableWays(int32_t code) {
    for (const AmdAssocRow& row : kAmdAssocTable) {
        if (row.code == code) return row.ways;
    }
    return std::nullopt;
}

// Leaf 0x80000005 reports a first-level cache's ways as a plain count in one
// byte, 0xFF for fully associative; only leaf 0x80000006 uses the codes.
std::optional<int32_t> AmdFirstLevelWays(int32_t count) {
    if (count < 0 || count > 0xFF) return std::nullopt;
    if (count == 0) return -1;
    if (count == 0xFF) return 256;
    return count;
}

constexpr const char* kIntelVendor = "GenuineIntel";
constexpr const char* kAmdVendor = "AuthenticAMD";

bool Bit(uint32_t value, int bit) {
    return ((value >> bit) & 1u) != 0;
}

// Only ever raises a flag; a clear bit leaves the record's earlier value in place.
void SetFlag(int32_t& flag, bool set) {
    if (set) flag = 1;
}

// Loads a name string into the record; true when the text changed.
bool ApplyName(CSystemInfo& record, int32_t id) {
    const char* text = FindString(id);
    if (!text) return false;
    if (record.CpuName == text) return false;
    record.CpuName = text;
    return true;
}

// Takes the lowest byte first, as CPUID packs its text: 0x64636261 gives "abcd".
std::string RegisterBytes(uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Each row of the Intel table has a size above 0, so a cache that got a descriptor match no longer
// counts as unknown.
bool IsUnknownCache(const CCacheInfo& cache) {
    return cache.Size == 0 && cache.Associativity == -1 && cache.LineSize == -1;
}

// Busy-wait reads of the performance counter before a measurement counts as
// failed; far beyond a tenth of a second on any working clock.
constexpr int64_t kMaxCounterReads = 200'000'000;

}  // namespace

// A probe passed in stays the caller's and must outlive this object, which keeps only a pointer to
// it. With null, the object creates a probe and owns it.
CSystemAnalyse::CSystemAnalyse(CSystemProbe* probe) : m_pProbe(probe) {
    if (!m_pProbe) {
        m_pOwnProbe = MakeHostProbe();
        m_pProbe = m_pOwnProbe.get();
    }
}

CSystemAnalyse::~CSystemAnalyse() = default;

// Turns a failed query into an exception, so the identification steps need no checks of their own;
// IdentifyProcessor catches it.
CpuidRegs CSystemAnalyse::Cpuid(uint32_t leaf, uint32_t subleaf) {
    auto regs = m_pProbe->Cpuid(leaf, subleaf);
    if (!regs) throw IdentFailed{};
    return *regs;
}

// IdentifyProcessor must come before MeasureClock, because MeasureFrequency refuses to measure
// unless HasTSC is 1.
void CSystemAnalyse::Analyse(CSystemInfo& out) {
    IdentifyProcessor();
    MeasureClock();
    FindMemory();
    FindOperatingSystem();
    out = m_Info;
}

// The vendor decides which features, caches and naming rules apply. Caches are decoded before the
// naming step because IntelCpuNameId looks at the L2 size. A query that fails midway replaces the
// name with the unknown-processor text, while the fields filled up to then stay in the record.
void CSystemAnalyse::IdentifyProcessor() {
    try {
        GetVendor();
        bool modern = false;
        if (m_Info.Vendor == kIntelVendor) {
            GetIntelIdent();
            GetIntelFeatures();
            GetIntelDescriptors();
            DecodeIntelCache(m_Info.L1CodeCache, m_Info, kCacheL1Code);
            DecodeIntelCache(m_Info.L1DataCache, m_Info, kCacheL1Data);
            DecodeIntelCache(m_Info.L2Cache, m_Info, kCacheL2);
            DecodeIntelCache(m_Info.L3Cache, m_Info, kCacheL3);
            modern = m_Info.HasExtendedSignature();
            // Leaf 4 only fills caches the descriptors left unknown; decoded ones keep their
            // values.
            if (modern && m_Info.MaxStandardLevel >= 4) FillCachesFromLeaf(4, true);
            if (!modern) NameIntelCpu(m_Info);
        } else if (m_Info.Vendor == kAmdVendor) {
            GetAmdIdent();
            GetAmdFeatures();
            GetAmdCaches();
            DecodeAmdAssociativity(m_Info.L1CodeCache, m_Info, kCacheL1Code);
            DecodeAmdAssociativity(m_Info.L1DataCache, m_Info, kCacheL1Data);
            DecodeAmdAssociativity(m_Info.L2Cache, m_Info, kCacheL2);
            DecodeAmdAssociativity(m_Info.L3Cache, m_Info, kCacheL3);
            modern = m_Info.HasExtendedSignature();
            // Leaf 0x8000001D is only defined when the topology extensions bit, ECX bit 22 of leaf
            // 0x80000001, is set. Its values replace those decoded from the older leaves.
            if (modern && m_Info.MaxExtendedLevel >= 0x1D && Bit(Cpuid(0x80000001).ecx, 22)) {
                FillCachesFromLeaf(0x8000001D, false);
            }
            if (!modern) NameAmdCpu(m_Info);
        } else {
            // For other vendors the vendor text itself serves as the name, and no features or
            // caches are read.
            m_Info.CpuName = m_Info.Vendor;
        }
        if (modern) {
            // The naming tables predate these processors; their own brand
            // string names them, else the tables' generic name.
            std::string brand = ReadBrandString();
            if (!brand.empty()) {
                m_Info.CpuName = brand;
            } else {
                ApplyName(m_Info, m_Info.Vendor == kIntelVendor ? IntelCpuNameId(m_Info)
                                                                : AmdCpuNameId(m_Info));
            }
        }
    } catch (const IdentFailed&) {
        m_Info.CpuName = LoadString(kStrUnknownCpu);
    }
}

void CSystemAnalyse::GetVendor() {
    CpuidRegs r = Cpuid(0);
    m_Info.MaxStandardLevel = static_cast<int32_t>(r.eax);
    // The vendor text lies in EBX, EDX and ECX, in that order, not in register order.
    std::string vendor = RegisterBytes(r.ebx) + RegisterBytes(r.edx) + RegisterBytes(r.ecx);
    size_t end = vendor.find('\0');
    if (end != std::string::npos) vendor.resize(end);
    m_Info.Vendor = vendor;
    CpuidRegs ext = Cpuid(0x80000000);
    // Keeps only the offset from 0x80000000, so 0x80000008 is stored as 8. An answer below that
    // base means there are no extended leaves, and -1 makes each later level check fail.
    m_Info.MaxExtendedLevel =
        ext.eax >= 0x80000000u ? static_cast<int32_t>(ext.eax & 0x7FFFFFFFu) : -1;
}

void CSystemAnalyse::GetIntelIdent() {
    if (m_Info.MaxStandardLevel < 1) return;
    CpuidRegs r = Cpuid(1);
    m_Info.BrandIndex = static_cast<int32_t>(r.ebx & 0xFF);
    m_Info.Stepping = static_cast<int32_t>(r.eax & 0xF);
    m_Info.Model = static_cast<int32_t>((r.eax >> 4) & 0xF);
    m_Info.Family = static_cast<int32_t>((r.eax >> 8) & 0xF);
    m_Info.CpuType = static_cast<int32_t>((r.eax >> 12) & 0x3);
    // Keeps the whole signature, since the four-bit family and model fields above leave out its
    // extended bits.
    m_Info.Reserved = static_cast<int32_t>(r.eax);
}

void CSystemAnalyse::GetAmdIdent() {
    if (m_Info.MaxStandardLevel < 1) return;
    CpuidRegs r = Cpuid(1);
    m_Info.Stepping = static_cast<int32_t>(r.eax & 0xF);
    m_Info.Model = static_cast<int32_t>((r.eax >> 4) & 0xF);
    m_Info.Family = static_cast<int32_t>((r.eax >> 8) & 0xF);
    m_Info.Reserved = static_cast<int32_t>(r.eax);
}

void CSystemAnalyse::GetIntelFeatures() {
    if (m_Info.MaxStandardLevel < 1) return;
    CpuidRegs r = Cpuid(1);
    SetFlag(m_Info.HasTSC, Bit(r.edx, 4));
    SetFlag(m_Info.HasMMX, Bit(r.edx, 23));
    SetFlag(m_Info.HasSSE, Bit(r.edx, 25));
    SetFlag(m_Info.HasSSE2, Bit(r.edx, 26));
    SetFlag(m_Info.HasSSE3, Bit(r.ecx, 0));
    // Bit 28 alone is not enough: the count of logical processors in EBX bits 16 to 23 must also
    // be at least 2.
    SetFlag(m_Info.HasHyperThreading, Bit(r.edx, 28) && ((r.ebx >> 16) & 0xFF) >= 2);
}

void CSystemAnalyse::GetAmdFeatures() {
    if (m_Info.MaxStandardLevel >= 1) {
        CpuidRegs r = Cpuid(1);
        SetFlag(m_Info.HasTSC, Bit(r.edx, 4));
        SetFlag(m_Info.HasMMX, Bit(r.edx, 23));
        SetFlag(m_Info.HasSSE, Bit(r.edx, 25));
        SetFlag(m_Info.HasSSE2, Bit(r.edx, 26));
        SetFlag(m_Info.HasSSE3, Bit(r.ecx, 0));
    }
    if (m_Info.MaxExtendedLevel >= 1) {
        CpuidRegs r = Cpuid(0x80000001);
        SetFlag(m_Info.HasAmdMmxExt, Bit(r.edx, 22));
        SetFlag(m_Info.Has3DNowExt, Bit(r.edx, 30));
        SetFlag(m_Info.Has3DNow, Bit(r.edx, 31));
    }
}

// Collects the nonzero descriptor bytes of leaf 2 into the record's slots. Bytes beyond
// kDescriptorSlots are dropped. The work is done on a copy, so a query that throws partway leaves
// the record's descriptors as they were.
void CSystemAnalyse::GetIntelDescriptors() {
    if (m_Info.MaxStandardLevel < 2) return;
    std::array<int32_t, kDescriptorSlots> slots = m_Info.Descriptors;
    int filled = 0;
    int runs = 1;
    for (int run = 0; run < runs; ++run) {
        CpuidRegs r = Cpuid(2);
        // The low byte of EAX in the first answer tells how often the leaf must be queried. A
        // count of 0 still means the one run already made.
        if (run == 0) runs = std::max(1, static_cast<int>(r.eax & 0xFF));
        uint32_t regs[4] = {r.eax, r.ebx, r.ecx, r.edx};
        for (uint32_t& reg : regs) {
            // A set top bit means the register holds no valid descriptors, so clearing it makes
            // its bytes drop out below as zeros.
            if (Bit(reg, 31)) reg = 0;
        }
        // Goes through the lowest byte of each register first, then the next byte. The order
        // matters because DecodeIntelCache takes the first descriptor that matches.
        for (int byte = 0; byte < 4; ++byte) {
            for (int reg = 0; reg < 4; ++reg) {
                if (byte == 0 && reg == 0) continue;  // the run count
                int32_t value = static_cast<int32_t>((regs[reg] >> (8 * byte)) & 0xFF);
                if (value != 0 && filled < kDescriptorSlots) slots[filled++] = value;
            }
        }
    }
    m_Info.Descriptors = slots;
}

// Stores sizes, line sizes and raw associativity codes only. DecodeAmdAssociativity must run
// afterwards to turn the codes into ways.
void CSystemAnalyse::GetAmdCaches() {
    if (m_Info.MaxExtendedLevel >= 5) {
        CpuidRegs r = Cpuid(0x80000005);
        // Both first-level registers share one layout: size in kilobytes in the top byte, ways in
        // the next, and line size in the lowest.
        auto firstLevel = [](CCacheInfo& cache, uint32_t reg) {
            cache.Size = static_cast<int32_t>((reg >> 24) & 0xFF);
            cache.AssocCode = static_cast<int32_t>((reg >> 16) & 0xFF);
            cache.LineSize = static_cast<int32_t>(reg & 0xFF);
            cache.IsTraceCache = 0;
        };
        firstLevel(m_Info.L1DataCache, r.ecx);
        firstLevel(m_Info.L1CodeCache, r.edx);
    }
    if (m_Info.MaxExtendedLevel >= 6) {
        CpuidRegs r = Cpuid(0x80000006);
        CCacheInfo& l2 = m_Info.L2Cache;
        // For family 6, model 3, stepping 0 the reported size is not used and 64 KB is stored
        // instead.
        bool erratum = m_Info.Family == 6 && m_Info.Model == 3 && m_Info.Stepping == 0;
        l2.Size = erratum ? 64 : static_cast<int32_t>((r.ecx >> 16) & 0xFFFF);
        l2.LineSize = static_cast<int32_t>(r.ecx & 0xFF);
        l2.AssocCode = static_cast<int32_t>((r.ecx >> 12) & 0xF);
        l2.IsTraceCache = 0;
    }
}

// Returns an empty string when the leaves are unavailable or the text is blank, which sends
// IdentifyProcessor to the generic name. The three leaves give 48 bytes, cut at the first zero
// byte and trimmed of blanks at both ends.
std::string CSystemAnalyse::ReadBrandString() {
    if (m_Info.MaxExtendedLevel < 4) return {};
    std::string brand;
    for (uint32_t leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
        CpuidRegs r = Cpuid(leaf);
        brand += RegisterBytes(r.eax) + RegisterBytes(r.ebx) + RegisterBytes(r.ecx) +
                 RegisterBytes(r.edx);
    }
    size_t end = brand.find('\0');
    if (end != std::string::npos) brand.resize(end);
    size_t first = brand.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    size_t last = brand.find_last_not_of(' ');
    brand = brand.substr(first, last - first + 1);
    // Keep only printable ASCII; a processor reports nothing else here.
    for (char& c : brand) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    }
    return brand;
}

// Walks the subleaves of a cache enumeration leaf, one cache per subleaf, until type 0 ends the
// list. The limit of 32 ends the loop even if type 0 never comes. With onlyUnknown set, caches
// that already hold values are left alone.
void CSystemAnalyse::FillCachesFromLeaf(uint32_t leaf, bool onlyUnknown) {
    bool done[4] = {false, false, false, false};
    for (uint32_t sub = 0; sub < 32; ++sub) {
        CpuidRegs r = Cpuid(leaf, sub);
        uint32_t type = r.eax & 0x1F;  // 1 data, 2 instruction, 3 unified
        if (type == 0) break;
        uint32_t level = (r.eax >> 5) & 0x7;
        int target = -1;
        if (level == 1 && type == 1) target = 0;
        if (level == 1 && type == 2) target = 1;
        if (level == 2 && type != 2) target = 2;
        if (level == 3 && type != 2) target = 3;
        // Skips levels the record has no place for, and later caches of a kind already seen: the
        // first one reported wins.
        if (target < 0 || done[target]) continue;
        done[target] = true;
        CCacheInfo* caches[4] = {&m_Info.L1DataCache, &m_Info.L1CodeCache, &m_Info.L2Cache,
                                 &m_Info.L3Cache};
        CCacheInfo& cache = *caches[target];
        if (onlyUnknown && !IsUnknownCache(cache)) continue;
        // The register fields hold each count minus one. Fields of 7, 0 and 63 for ways,
        // partitions and line size with 63 in ECX give 8 * 1 * 64 * 64 / 1024 = 32 KB.
        uint64_t ways = (r.ebx >> 22) + 1ull;
        uint64_t partitions = ((r.ebx >> 12) & 0x3FF) + 1ull;
        uint64_t line = (r.ebx & 0xFFF) + 1ull;
        uint64_t sets = uint64_t{r.ecx} + 1;
        uint64_t kilobytes = ways * partitions * line * sets / 1024;
        cache.Size = kilobytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(kilobytes);
        // EAX bit 9 marks a fully associative cache, stored as 256 whatever the ways field says.
        cache.Associativity = Bit(r.eax, 9) ? 256 : static_cast<int32_t>(ways);
        cache.LineSize = static_cast<int32_t>(line);
        cache.IsTraceCache = 0;
        // Not a legacy associativity code: the loader's table leaves it alone.
        cache.AssocCode = -1;
    }
}

// Takes the first descriptor that has a table row for the requested level and ignores the rest.
// Without a match the cache stays untouched. The result tells whether a value changed, so decoding
// the same record a second time returns false.
bool CSystemAnalyse::DecodeIntelCache(CCacheInfo& cache, const CSystemInfo& record, int32_t mask) {
    for (int32_t value : record.Descriptors) {
        if (value == -1) continue;
        for (const IntelCacheRow& row : kIntelCacheTable) {
            if ((row.kind & mask) == 0 || row.code != value) continue;
            CCacheInfo before = cache;
            cache.Size = row.size;
            cache.Associativity = row.ways;
            cache.LineSize = row.lineSize;
            cache.IsTraceCache = row.trace;
            return !(before == cache);
        }
    }
    return false;
}

// First-level caches hold a plain count and the others a code, so the same number can differ in
// meaning: 8 is 8 ways for L1 but 16 ways for L2. AssocCode -1 means there is nothing to decode,
// as after FillCachesFromLeaf.
bool CSystemAnalyse::DecodeAmdAssociativity(CCacheInfo& cache, const CSystemInfo&, int32_t mask) {
    if (cache.AssocCode == -1) return false;
    std::optional<int32_t> ways = (mask & (kCacheL1Code | kCacheL1Data)) != 0
                                      ? AmdFirstLevelWays(cache.AssocCode)
                                      : AmdTableWays(cache.AssocCode);
    if (!ways) return false;
    bool changed = cache.Associativity != *ways;
    cache.Associativity = *ways;
    return changed;
}

// Returns the string id of a name chosen by family, then model, then L2 size or brand index.
// Combinations not listed fall through to the generic id 66. For family 6, model 7, an L2 size of
// 512 gives 57, 1024 gives 58 and 256 gives 66. The L2 cache must be decoded before the call.
int32_t IntelCpuNameId(const CSystemInfo& r) {
    const int32_t l2 = r.L2Cache.Size;
    const int32_t brand = r.BrandIndex;
    if (r.Family == 5) {
        if (r.Model >= 1 && r.Model <= 3) return 51;
        if (r.Model == 4) return 61;
    } else if (r.Family == 6) {
        switch (r.Model) {
            case 1:
                return 53;
            case 3:
                return 54;
            case 5:
                if (l2 == 0) return 55;
                if (l2 == 512) return 54;
                if (l2 > 512) return 56;
                break;
            case 6:
                if (l2 == 128) return 55;
                break;
            case 7:
                if (l2 == 512) return 57;
                if (l2 > 512) return 58;
                break;
            case 8:
                if (brand == 1) return 55;
                if (brand == 2) return 57;
                if (brand == 3) return 58;
                break;
            case 9:
                if (brand == 22) return 281;
                break;
            case 10:
                if (brand == 3) return 58;
                break;
            case 11:
                if (brand == 3) return 55;
                if (brand == 2 || brand == 4) return 57;
                if (brand == 6) return 221;
                break;
            default:
                break;
        }
    } else if (r.Family == 15) {
        switch (r.Model) {
            case 0:
                if (brand == 8) return 52;
                if (brand == 14) return 59;
                break;
            case 1:
                if (brand == 8 || brand == 9) return 52;
                if (brand == 10) return 55;
                if (brand == 11 || brand == 14) return 59;
                break;
            case 2:
                if (brand == 9) return 52;
                if (brand == 10) return 55;
                if (brand == 11 || brand == 12) return 59;
                if (brand == 14 || brand == 15) return 220;
                break;
            case 3:
            case 4:
                if (brand == 0) return 52;
                break;
            default:
                break;
        }
    }
    return 66;
}

// Uses family and model only, so unlike the Intel rules it does not depend on the caches. Anything
// not listed gives the generic id 69.
int32_t AmdCpuNameId(const CSystemInfo& r) {
    if (r.Family == 5) {
        if (r.Model >= 0 && r.Model <= 3) return 70;
        if (r.Model == 6 || r.Model == 7) return 71;
        if (r.Model == 8) return 72;
        if (r.Model == 9) return 73;
    } else if (r.Family == 6) {
        if (r.Model == 1 || r.Model == 2 || r.Model == 4) return 67;
        if (r.Model == 3 || r.Model == 7) return 68;
        if (r.Model == 6 || r.Model == 8 || r.Model == 10) return 74;
    } else if (r.Family == 15) {
        switch (r.Model) {
            case 4:
            case 8:
            case 11:
            case 12:
            case 14:
            case 15:
                return 283;
            case 5:
            case 7:
                return 284;
            default:
                break;
        }
    }
    return 69;
}

bool CSystemAnalyse::NameIntelCpu(CSystemInfo& record) {
    // A processor newer than the tables keeps the name its brand string gave.
    if (record.HasExtendedSignature()) return false;
    return ApplyName(record, IntelCpuNameId(record));
}

bool CSystemAnalyse::NameAmdCpu(CSystemInfo& record) {
    if (record.HasExtendedSignature()) return false;
    return ApplyName(record, AmdCpuNameId(record));
}

// Repeats the decoding and naming steps on a record and tells whether any of them changed it.
// Records of other vendors are left alone. Using |= runs each step even after an earlier one
// reported a change; a short-circuiting || would skip the rest. Naming comes last because the
// Intel name depends on the decoded L2 size.
bool CSystemAnalyse::ApplyProcessorRules(CSystemInfo& record) {
    bool changed = false;
    if (record.Vendor == kIntelVendor) {
        changed |= DecodeIntelCache(record.L1CodeCache, record, kCacheL1Code);
        changed |= DecodeIntelCache(record.L1DataCache, record, kCacheL1Data);
        changed |= DecodeIntelCache(record.L2Cache, record, kCacheL2);
        changed |= DecodeIntelCache(record.L3Cache, record, kCacheL3);
        changed |= NameIntelCpu(record);
    } else if (record.Vendor == kAmdVendor) {
        changed |= DecodeAmdAssociativity(record.L1CodeCache, record, kCacheL1Code);
        changed |= DecodeAmdAssociativity(record.L1DataCache, record, kCacheL1Data);
        changed |= DecodeAmdAssociativity(record.L2Cache, record, kCacheL2);
        changed |= DecodeAmdAssociativity(record.L3Cache, record, kCacheL3);
        changed |= NameAmdCpu(record);
    }
    return changed;
}

// Counts time stamp ticks over a tenth of a second of the performance counter and stores the clock
// in ClockMHz. On failure it stores -1 and returns false.
bool CSystemAnalyse::MeasureFrequency() {
    auto frequency = m_pProbe->PerformanceFrequency();
    if (m_Info.HasTSC != 1 || !frequency || *frequency <= 0) {
        m_Info.ClockMHz = -1;
        return false;
    }
    // The deadline is in counter ticks, so a tenth of the ticks per second is a tenth of a second.
    int64_t end = m_pProbe->PerformanceCounter() + *frequency / 10;
    uint64_t t0 = m_pProbe->ReadTimeStampCounter();
    int64_t reads = 0;
    while (m_pProbe->PerformanceCounter() <= end) {
        if (++reads > kMaxCounterReads) {
            m_Info.ClockMHz = -1;
            return false;
        }
    }
    uint64_t t1 = m_pProbe->ReadTimeStampCounter();
    // A tenth of a second is 100000 microseconds, and ticks per microsecond are megahertz:
    // 300000000 ticks give 3000.
    uint64_t mhz = (t1 - t0) / 100000;
    m_Info.ClockMHz = mhz > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(mhz);
    return true;
}

// Returns the most frequent of the 11 readings. Only values first seen in slots 0 to 7 can win,
// though their repeats are counted through the last slot. On a tie the value seen first wins,
// because a later one needs a strictly higher count.
int32_t VoteClock(const std::array<int32_t, 11>& history) {
    bool taken[11] = {};
    int32_t winner = history[0];
    int bestCount = 0;
    for (int i = 0; i <= 7; ++i) {
        if (taken[i]) continue;
        int32_t v = history[static_cast<size_t>(i)];
        int count = 0;
        for (int j = i; j < 11; ++j) {
            if (history[static_cast<size_t>(j)] == v) {
                // Marks repeats so the outer loop does not count the same value again.
                taken[j] = true;
                ++count;
            }
        }
        if (count > bestCount) {
            bestCount = count;
            winner = v;
        }
    }
    return winner;
}

// Repeats the measurement until three readings in a row agree, each within 2 MHz of the one
// before, and keeps the last of them. Readings of 3000, 3001 and 3000 end it after the third. If
// ten repeats bring no agreement, VoteClock decides. A failed measurement ends the loop with the
// -1 that MeasureFrequency stored.
void CSystemAnalyse::MeasureClock() {
    m_ClockHistory.fill(0);
    int stable = 1;
    if (!MeasureFrequency()) return;
    m_ClockHistory[0] = m_Info.ClockMHz;
    for (int k = 0; k < 10; ++k) {
        int32_t previous = m_Info.ClockMHz;
        if (!MeasureFrequency()) return;
        int32_t current = m_Info.ClockMHz;
        m_ClockHistory[static_cast<size_t>(k + 1)] = current;
        // Relative change; two zero readings count as no change.
        double change =
            previous != 0
                ? std::fabs(1.0 - static_cast<double>(current) / static_cast<double>(previous))
                : (current == 0 ? 0.0 : HUGE_VAL);
        // A jump of more than 20 percent between neighbouring readings makes the clock unknown and
        // is reported. From 3000 to 2300 the change is about 0.23, which is too much; from 3000 to
        // 2500 it is about 0.17, which passes.
        if (change > 0.2) {
            m_Info.ClockMHz = -1;
            CInfo(CInfo::kSystemAnalyse, LoadString(kStrClockUnstable)).Report();
            return;
        }
        if (std::llabs(int64_t{current} - int64_t{previous}) <= 2) {
            ++stable;
        } else {
            // The count starts over at 1 because the current reading may be the first of a new
            // stable series.
            stable = 1;
        }
        if (stable >= 3) return;
    }
    m_Info.ClockMHz = VoteClock(m_ClockHistory);
}

// Drops the fraction of a megabyte and rounds up to a multiple of 8, so 1023 becomes 1024 while
// 1024 stays. The upper limit 0x7FFFFFF8 is the largest multiple of 8 that fits into a signed
// 32-bit integer.
int32_t MemoryMegabytes(uint64_t bytes) {
    uint64_t mb = bytes >> 20;
    if (mb % 8 != 0) mb += 8 - mb % 8;
    return mb > 0x7FFFFFF8u ? 0x7FFFFFF8 : static_cast<int32_t>(mb);
}

void CSystemAnalyse::FindMemory() {
    auto bytes = m_pProbe->PhysicalMemoryBytes();
    // When the probe gives no size, MemoryMB keeps its earlier value.
    if (bytes) m_Info.MemoryMB = MemoryMegabytes(*bytes);
}

// Picks a name by platform and version number. On the 9x platform, major version 4 is split by
// minor version into 0, 1 to 89, and 90 upward. NT versions with a major number above 5, and the
// remaining platforms, give the unknown-system text.
int32_t WindowsOsNameId(OsVersionInfo::Platform platform, int32_t major, int32_t minor) {
    if (platform == OsVersionInfo::Platform::WindowsNT) {
        if (major <= 4) return 123;
        if (major == 5 && minor == 0) return 124;
        if (major == 5 && minor > 0) return 125;
    } else if (platform == OsVersionInfo::Platform::Windows9x) {
        if (major == 4 && minor == 0) return 120;
        if (major == 4 && minor >= 1 && minor <= 89) return 121;
        if (major == 4 && minor >= 90) return 122;
    }
    return kStrUnknownOs;
}

void CSystemAnalyse::FindOperatingSystem() {
    auto version = m_pProbe->OsVersion();
    if (!version) {
        m_Info.OsName = LoadString(kStrUnknownOs);
        return;
    }
    m_Info.OsMajor = version->major;
    m_Info.OsMinor = version->minor;
    switch (version->platform) {
        case OsVersionInfo::Platform::WindowsNT:
            m_Info.OsBuild = version->build;
            break;
        case OsVersionInfo::Platform::Windows9x:
            // On Windows 9x the high word of the build number repeats the version, so only the low
            // word is kept.
            m_Info.OsBuild = version->build & 0xFFFF;
            break;
        case OsVersionInfo::Platform::Linux:
            m_Info.OsBuild = version->build;
            // Linux supplies its own name, converted from UTF-8 to code page 1252. Returning here
            // keeps the Windows name lookup below from replacing it.
            m_Info.OsName =
                version->name.empty() ? LoadString(kStrUnknownOs) : Utf8ToCp1252(version->name);
            return;
        case OsVersionInfo::Platform::Other:
            break;
    }
    m_Info.OsName = LoadString(WindowsOsNameId(version->platform, version->major, version->minor));
}

}  // namespace browser
