#pragma once
// What the system analysis asks of the machine: the processor's identification
// instruction, its time-stamp counter, the performance counter, the physical
// memory and the operating system. Behind an interface so that tests can feed
// recorded answers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace browser {

struct CpuidRegs {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
    bool operator==(const CpuidRegs&) const = default;
};

struct OsVersionInfo {
    enum class Platform { WindowsNT, Windows9x, Linux, Other };
    Platform platform = Platform::Other;
    int32_t major = -1;
    int32_t minor = -1;
    int32_t build = -1;
    std::string name;  // UTF-8, as the host reports it (Linux only)
};

class CSystemProbe {
  public:
    virtual ~CSystemProbe() = default;
    // One identification leaf; nothing when the processor has no such
    // instruction.
    virtual std::optional<CpuidRegs> Cpuid(uint32_t leaf, uint32_t subleaf) = 0;
    virtual uint64_t ReadTimeStampCounter() = 0;
    // Ticks per second of the performance counter; nothing when there is none.
    virtual std::optional<int64_t> PerformanceFrequency() = 0;
    virtual int64_t PerformanceCounter() = 0;
    // Total physical memory in bytes; nothing when it cannot be read.
    virtual std::optional<uint64_t> PhysicalMemoryBytes() = 0;
    // Nothing when the version query fails.
    virtual std::optional<OsVersionInfo> OsVersion() = 0;
};

// The probe of the machine the program runs on: CPUID and the time-stamp
// counter on x86-64 (no identification elsewhere), the monotonic clock in
// nanoseconds as the performance counter, sysinfo, uname and /etc/os-release.
std::unique_ptr<CSystemProbe> MakeHostProbe();

// Pieces of the host probe, for tests.
// "6.1.0-18-amd64" → 6, 1, 0.
void ParseKernelRelease(const std::string& release, int32_t& major, int32_t& minor, int32_t& build);
// PRETTY_NAME (else NAME) of an os-release text; empty when neither is there.
std::string ParseOsReleaseName(const std::string& text);

}  // namespace browser
