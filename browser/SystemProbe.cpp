/*
 * Asks the running machine for its identification registers, clocks, memory and system name, and
 * answers through the probe interface. MakeHostProbe hands out the host probe, and its callers see
 * only the base class. The probe stores nothing between calls, so each question goes to the
 * processor or kernel anew. The two text parsers work on plain strings; OsVersion feeds them the
 * uname release and the os-release text.
 */
#include "SystemProbe.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>

#include <fstream>
#include <sstream>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define TN_HAS_CPUID 1
#else
#define TN_HAS_CPUID 0
#endif

namespace browser {
namespace {

class HostProbe final : public CSystemProbe {
  public:
    std::optional<CpuidRegs> Cpuid(uint32_t leaf, uint32_t subleaf) override {
#if TN_HAS_CPUID
        CpuidRegs r;
        __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
        return r;
#else
        (void)leaf;
        (void)subleaf;
        return std::nullopt;
#endif
    }

    uint64_t ReadTimeStampCounter() override {
#if TN_HAS_CPUID
        return __rdtsc();
#else
        return 0;
#endif
    }

    std::optional<int64_t> PerformanceFrequency() override {
        timespec res;
        // Only the success of the call matters: PerformanceCounter counts in nanoseconds, which
        // fixes the rate, so the reported resolution is not used.
        if (::clock_getres(CLOCK_MONOTONIC, &res) != 0) return std::nullopt;
        return int64_t{1000000000};
    }

    int64_t PerformanceCounter() override {
        timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
    }

    std::optional<uint64_t> PhysicalMemoryBytes() override {
        struct sysinfo info;
        if (::sysinfo(&info) != 0) return std::nullopt;
        // The kernel counts totalram in units of mem_unit bytes. Both are widened first so that
        // the product is formed in 64 bits, and a unit of 0 counts as 1.
        return uint64_t{info.totalram} * uint64_t{info.mem_unit ? info.mem_unit : 1u};
    }

    std::optional<OsVersionInfo> OsVersion() override {
        struct utsname names;
        if (::uname(&names) != 0) return std::nullopt;
        OsVersionInfo info;
        info.platform = OsVersionInfo::Platform::Linux;
        ParseKernelRelease(names.release, info.major, info.minor, info.build);
        // Host facts outside the working folder, read where the host keeps them.
        for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
            std::ifstream in(path, std::ios::binary);
            if (!in) continue;
            std::ostringstream text;
            text << in.rdbuf();
            info.name = ParseOsReleaseName(text.str().substr(0, 65536));
            // A file that yields no name leads on to the next path, just as one that cannot be
            // opened does.
            if (!info.name.empty()) break;
        }
        if (info.name.empty()) info.name = std::string(names.sysname) + " " + names.release;
        return info;
    }
};

// Once the value reaches 100000000, further digits are passed over but not added, so the result is
// at most 999999999 and fits 32 bits.
int32_t LeadingNumber(const std::string& text, size_t& pos, bool& found) {
    int64_t value = 0;
    found = false;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        found = true;
        if (value < 100000000) value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

std::unique_ptr<CSystemProbe> MakeHostProbe() {
    return std::make_unique<HostProbe>();
}

// Fields are filled from left to right until a number or a dot is missing; the rest keep the
// caller's values. "5.10-rc1" sets 5 and 10 and leaves the build alone.
void ParseKernelRelease(const std::string& release, int32_t& major, int32_t& minor,
                        int32_t& build) {
    int32_t* targets[3] = {&major, &minor, &build};
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        bool found = false;
        int32_t value = LeadingNumber(release, pos, found);
        if (!found) return;
        *targets[i] = value;
        if (pos >= release.size() || release[pos] != '.') return;
        ++pos;
    }
}

std::string ParseOsReleaseName(const std::string& text) {
    std::string pretty, plain;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        // Shell-style quoting: one pair of quotes, backslash escapes inside.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            std::string unquoted;
            for (size_t i = 1; i + 1 < value.size(); ++i) {
                // The bound keeps a backslash right before the closing quote as a plain character
                // instead of stepping onto that quote.
                if (value[i] == '\\' && i + 2 < value.size()) ++i;
                unquoted += value[i];
            }
            value = unquoted;
        }
        if (key == "PRETTY_NAME") pretty = value;
        if (key == "NAME") plain = value;
    }
    return pretty.empty() ? plain : pretty;
}

}  // namespace browser
