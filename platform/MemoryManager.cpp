/*
 * Hands out zeroed heap blocks that carry their own size and keeps a running total of them in one
 * process-wide state. Allocation stores the size in front of the payload and adds it to the total;
 * freeing reads it back from there and subtracts it, so only pointers obtained from this allocator
 * may be freed here. The limit and the negative-total check only warn, and both obey the warning
 * flag. The remaining code reports system and process memory and passes the trace and warning
 * flags on to the file manager.
 */
#include "MemoryManager.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FormatIo.h"

namespace {

// The block header keeps the payload on a 16-byte boundary; the size word
// sits in its last four bytes, right in front of the payload.
constexpr size_t kHeaderBytes = 16;
// Only these 4 bytes are counted per block, although 16 are really allocated in front of it.
constexpr uint32_t kPrefixBytes = 4;
static_assert(alignof(std::max_align_t) >= kHeaderBytes, "calloc must give 16-byte alignment");

// A limit of 0 means no limit. Tracing needs the value 1 exactly, while any non-zero warnFlag
// enables warnings.
struct MemoryState {
    uint32_t total = 0;
    uint32_t limit = 0;
    int32_t traceFlag = 0;
    int32_t warnFlag = 1;
};

MemoryState g_memory;

// Takes a const pointer so that MemBlockSize can use it too; the cast lets the allocator write
// through the result.
uint32_t* SizeWord(const void* block) {
    return reinterpret_cast<uint32_t*>(
        const_cast<unsigned char*>(static_cast<const unsigned char*>(block) - kPrefixBytes));
}

unsigned char* AllocationStart(void* block) {
    return static_cast<unsigned char*>(block) - kHeaderBytes;
}

// Common path of MemAlloc and GlobalMemAlloc. A failure leaves the total unchanged, since it is
// raised only once the block exists.
void* CountedAlloc(uint32_t size) {
    if (size == 0) {
        ErrorCode = 4;
        return nullptr;
    }
    // Keeps size + 4 within 32 bits, so the stored size cannot wrap.
    if (size > UINT32_MAX - kPrefixBytes) {
        ErrorCode = 5;
        return nullptr;
    }
    const uint32_t counted = size + kPrefixBytes;
    const uint64_t reached = uint64_t{g_memory.total} + counted;
    // Passing the limit warns but does not refuse the block. Reaching it exactly counts: with a
    // limit of 1000 and a total of 900, a request for 96 bytes reaches 1000 and reports an excess
    // of 0.
    if (g_memory.limit != 0 && reached >= g_memory.limit && g_memory.warnFlag) {
        ErrorHandler::WinInfoMsg("Memory Limit exceeded with %lu byte!",
                                 static_cast<unsigned long>(reached - g_memory.limit));
    }
    // calloc hands out zeroed memory, lazily for large blocks.
    auto* start = static_cast<unsigned char*>(std::calloc(1, size_t{size} + kHeaderBytes));
    if (!start) {
        ErrorCode = 5;
        return nullptr;
    }
    void* block = start + kHeaderBytes;
    if (g_memory.traceFlag == 1) {
        // The logged address is that of the size word, 4 bytes below the pointer the caller gets;
        // the free entry uses the same one, so the two can be matched.
        ErrorHandler::WriteLog(
            "memory.log", " %lu byte allocated at %lx \n ", static_cast<unsigned long>(counted),
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(SizeWord(block))));
    }
    *SizeWord(block) = counted;
    g_memory.total += counted;
    return block;
}

// Needs a non-null block; both callers check that first.
void CountedFree(void* block, bool warnNegative) {
    const uint32_t counted = *SizeWord(block);
    g_memory.total -= counted;
    // Freeing more than was counted wraps the unsigned total, which reads as negative when taken
    // as signed: 100 - 104 gives -4.
    if (warnNegative && static_cast<int32_t>(g_memory.total) < 0 && g_memory.warnFlag) {
        ErrorHandler::WinInfoMsg(
            "Too much memory freed ptr:%lx size: %lu",
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(SizeWord(block))),
            static_cast<unsigned long>(counted));
    }
    if (g_memory.traceFlag == 1) {
        ErrorHandler::WriteLog(
            "memory.log", " %lu byte freed at %lx \n ", static_cast<unsigned long>(counted),
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(SizeWord(block))));
    }
    std::free(AllocationStart(block));
}

// Saturates instead of truncating: 8 GiB becomes 0xFFFFFFFF, where a plain cast would give 0.
uint32_t Clamp32(unsigned long long value) {
    return static_cast<uint32_t>(std::min<unsigned long long>(value, UINT32_MAX));
}

// Virtual memory of the process: its address-space limit and what is left
// of it. The kernel's status page of the process is read directly; it is no
// file of the system's working folder.
void VirtualMemory(uint32_t& total, uint32_t& available) {
    rlimit limit{};
    unsigned long long totalBytes = UINT32_MAX;
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        totalBytes = limit.rlim_cur;
    }
    unsigned long long usedBytes = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        // The first field of statm is the process's whole virtual size, counted in pages.
        if (std::fscanf(statm, "%llu", &pages) == 1) {
            usedBytes = pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
        }
        std::fclose(statm);
    }
    total = Clamp32(totalBytes);
    // Usage above the total gives 0 instead of wrapping around.
    available = Clamp32(totalBytes > usedBytes ? totalBytes - usedBytes : 0);
}

}  // namespace

// Resets the shared state, so blocks still held from earlier are no longer part of the total.
MemoryManager::MemoryManager() {
    if (std::getenv(kPlatformTraceSetting)) std::printf("Tessarion memory manager trace on\n");
    g_memory = MemoryState{};
}

// Reports leftover blocks but does not free them. Afterwards the flags return to their defaults,
// while the total and the limit stay.
MemoryManager::~MemoryManager() {
    if (g_memory.total != 0 && g_memory.warnFlag) {
        WinInfoMsg("There are still %lu byte of memory allocated!",
                   static_cast<unsigned long>(g_memory.total));
    }
    g_memory.traceFlag = 0;
    g_memory.warnFlag = 1;
}

void* MemoryManager::MemAlloc(uint32_t size) {
    return CountedAlloc(size);
}

void* MemoryManager::MemFree(void* block) {
    if (block) CountedFree(block, true);
    return nullptr;
}

// Shares the counters and block layout of MemAlloc, so either free function can release the block;
// GlobalMemFree merely omits the negative-total warning.
void* MemoryManager::GlobalMemAlloc(uint32_t size) {
    return CountedAlloc(size);
}

void* MemoryManager::GlobalMemFree(void* block) {
    if (block) CountedFree(block, false);
    return nullptr;
}

uint32_t MemoryManager::GetMemTotal() {
    return g_memory.total;
}

// A request of 100 bytes reports 104; null gives 0.
uint32_t MemoryManager::MemBlockSize(const void* block) {
    return block ? *SizeWord(block) : 0;
}

uint32_t MemoryManager::GetMemoryStatus(MemoryStatus* status) {
    struct sysinfo info {};
    // On failure the result is 0 and the caller's structure is left untouched.
    if (::sysinfo(&info) != 0) return 0;
    // The kernel's figures are multiples of mem_unit; a unit of 0 is treated as bytes.
    const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
    const uint32_t availablePhysical = Clamp32(info.freeram * unit);
    if (status) {
        status->totalPhysical = Clamp32(info.totalram * unit);
        status->availablePhysical = availablePhysical;
        status->totalPageFile = Clamp32(info.totalswap * unit);
        status->availablePageFile = Clamp32(info.freeswap * unit);
        VirtualMemory(status->totalVirtual, status->availableVirtual);
    }
    return availablePhysical;
}

void MemoryManager::ZeroFill(void* buffer, size_t length) {
    if (buffer && length) std::memset(buffer, 0, length);
}

void MemoryManager::SetMemLimit(uint32_t limit) {
    g_memory.limit = limit;
}

void MemoryManager::SetMemTraceFlag(int32_t flag) {
    g_memory.traceFlag = flag;
    SetFileTraceFlag(flag);
}

void MemoryManager::SetMemLogFlag(int32_t flag) {
    g_memory.warnFlag = flag;
    SetFileWarnFlag(flag);
}

namespace formatio {
// Gives the formatio code the trace state, which is otherwise private to this source.
bool MemoryTraceOn() {
    return g_memory.traceFlag == 1;
}
}  // namespace formatio
