#pragma once
// Finds out the machine a result was measured on: processor vendor,
// identification, instruction-set extensions, caches and name, the clock
// (measured against the performance counter), physical memory and operating
// system. The naming and cache rules also run on every loaded database entry,
// with that entry's own stored numbers.

#include <array>
#include <cstdint>
#include <memory>

#include "BenchEntry.h"
#include "SystemProbe.h"

namespace browser {

// Cache kind masks.
inline constexpr int32_t kCacheL1Code = 1;
inline constexpr int32_t kCacheL1Data = 2;
inline constexpr int32_t kCacheL2 = 4;
inline constexpr int32_t kCacheL3 = 8;

class CSystemAnalyse {
  public:
    // Uses the given probe (not owned), or the host's when null.
    explicit CSystemAnalyse(CSystemProbe* probe = nullptr);
    ~CSystemAnalyse();
    CSystemAnalyse(const CSystemAnalyse&) = delete;
    CSystemAnalyse& operator=(const CSystemAnalyse&) = delete;

    // The whole analysis into the working record, then a copy into `out`.
    // Raises nothing; an unstable clock is reported through the prompts.
    void Analyse(CSystemInfo& out);
    bool MeasureFrequency();

    // Rules that work on any record.
    static bool DecodeIntelCache(CCacheInfo& cache, const CSystemInfo& record, int32_t mask);
    static bool NameIntelCpu(CSystemInfo& record);
    // The ways of the cache's stored `AssocCode`: a plain count for the
    // first-level caches (masks 1 and 2), a code of the table for the others.
    static bool DecodeAmdAssociativity(CCacheInfo& cache, const CSystemInfo& record, int32_t mask);
    static bool NameAmdCpu(CSystemInfo& record);
    // The database loader's step for one entry: the four cache rules and the
    // name rule of the entry's vendor; true when any value changed.
    static bool ApplyProcessorRules(CSystemInfo& record);

    void GetVendor();
    void GetIntelIdent();
    void GetIntelFeatures();
    void GetIntelDescriptors();
    void GetAmdIdent();
    void GetAmdFeatures();
    void GetAmdCaches();

    const CSystemInfo& WorkingRecord() const { return m_Info; }
    // The clock values of the last analysis, in the order measured.
    const std::array<int32_t, 11>& ClockHistory() const { return m_ClockHistory; }

  private:
    struct IdentFailed {};
    CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf = 0);
    void IdentifyProcessor();
    void MeasureClock();
    void FindMemory();
    void FindOperatingSystem();
    // Today's processors: the brand string and the caches that the legacy
    // tables leave unknown, from the deterministic cache leaf.
    std::string ReadBrandString();
    void FillCachesFromLeaf(uint32_t leaf, bool onlyUnknown);

    std::unique_ptr<CSystemProbe> m_pOwnProbe;
    CSystemProbe* m_pProbe;
    CSystemInfo m_Info;
    std::array<int32_t, 11> m_ClockHistory{};
};

// Second-level and other helpers, exposed for the tests.
int32_t IntelCpuNameId(const CSystemInfo& record);
int32_t AmdCpuNameId(const CSystemInfo& record);
int32_t WindowsOsNameId(OsVersionInfo::Platform platform, int32_t major, int32_t minor);
// Total physical memory in MB, raised to a multiple of 8; saturates.
int32_t MemoryMegabytes(uint64_t bytes);
// The vote over eleven clock measurements.
int32_t VoteClock(const std::array<int32_t, 11>& history);

}  // namespace browser
