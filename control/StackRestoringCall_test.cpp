// ZarnCallRestoringStack against __stdcall and __cdecl functions of 0 to 7
// arguments: the result, the stack pointer after the call, and the registers
// a caller may rely on (ebx, esi, edi, ebp).
//
// The registers cannot be seen from C++, so a few lines of assembly make the
// call: they load known values into ebx, esi, edi and ebp, note esp, call, and
// note esp and the four registers again, into CallTrace.
#include "control/StackRestoringCall.h"

#include <array>
#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

extern "C" {

// What the assembly below notes around one call; the layout is its offsets.
struct CallTrace {
    uint32_t espBefore;
    uint32_t espAfter;
    uint32_t ebx;
    uint32_t esi;
    uint32_t edi;
    uint32_t ebp;
};
CallTrace zarn_call_trace;

// ZarnCallRestoringStack(function, arguments, count), traced.
int32_t ZarnTracedRestoringCall(const void* function, const uint32_t* arguments, uint32_t count);
}

// The values the callee-saved registers hold across the traced call.
constexpr uint32_t kEbx = 0x0B0B0B01, kEsi = 0x05150502, kEdi = 0x0ED10ED3, kEbp = 0x0EB90EB4;

asm(R"(
    .text
    .globl _ZarnTracedRestoringCall
    .def _ZarnTracedRestoringCall; .scl 2; .type 32; .endef
_ZarnTracedRestoringCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl 16(%ebp)
    pushl 12(%ebp)
    pushl 8(%ebp)
    movl %ebp, saved_frame
    movl $0x0B0B0B01, %ebx
    movl $0x05150502, %esi
    movl $0x0ED10ED3, %edi
    movl $0x0EB90EB4, %ebp
    movl %esp, _zarn_call_trace
    call _ZarnCallRestoringStack
    movl %esp, _zarn_call_trace+4
    movl %ebx, _zarn_call_trace+8
    movl %esi, _zarn_call_trace+12
    movl %edi, _zarn_call_trace+16
    movl %ebp, _zarn_call_trace+20
    movl saved_frame, %ebp
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .bss
    .align 4
saved_frame:
    .space 4
    .text
)");

namespace {

using Word = uint32_t;

// Each argument weighted by its place, so that a lost, doubled or swapped
// argument changes the result.
int32_t WeightedSum(const Word* words, size_t count) {
    Word sum = 1000;
    for (size_t i = 0; i < count; ++i)
        sum += words[i] * static_cast<Word>(i + 1);
    return static_cast<int32_t>(sum);
}

template <typename... Words> int32_t Weighted(Words... words) {
    const Word list[sizeof...(Words) + 1] = {words..., 0};
    return WeightedSum(list, sizeof...(Words));
}

template <typename... Words> int32_t __attribute__((stdcall)) StdcallCallee(Words... words) {
    return Weighted(words...);
}

template <typename... Words> int32_t __attribute__((cdecl)) CdeclCallee(Words... words) {
    return Weighted(words...);
}

template <size_t, typename T> using Repeat = T;

struct Callee {
    const char* convention;
    size_t count;
    const void* function;
};

template <size_t... I> constexpr Callee StdcallOf(std::index_sequence<I...>) {
    return {"__stdcall", sizeof...(I),
            reinterpret_cast<const void*>(&StdcallCallee<Repeat<I, Word>...>)};
}

template <size_t... I> constexpr Callee CdeclOf(std::index_sequence<I...>) {
    return {"__cdecl", sizeof...(I),
            reinterpret_cast<const void*>(&CdeclCallee<Repeat<I, Word>...>)};
}

template <size_t... N> std::array<Callee, 2 * sizeof...(N)> CalleesOf(std::index_sequence<N...>) {
    return {StdcallOf(std::make_index_sequence<N>())..., CdeclOf(std::make_index_sequence<N>())...};
}

const std::array<Callee, 16> kCallees = CalleesOf(std::make_index_sequence<8>());

TEST(StackRestoringCallTest, EveryCalleeLeavesStackAndSavedRegistersAsFound) {
    const std::array<Word, 8> arguments = {7, 0xFFFFFFFF, 300, 4, 0x12345, 6, 0x80000000, 9};
    for (const Callee& callee : kCallees) {
        SCOPED_TRACE(testing::Message()
                     << callee.convention << " of " << callee.count << " arguments");
        const int32_t expected = WeightedSum(arguments.data(), callee.count);

        zarn_call_trace = {};
        const int32_t result = ZarnTracedRestoringCall(callee.function, arguments.data(),
                                                       static_cast<uint32_t>(callee.count));

        EXPECT_EQ(result, expected);
        EXPECT_EQ(zarn_call_trace.espAfter, zarn_call_trace.espBefore);
        EXPECT_EQ(zarn_call_trace.ebx, kEbx);
        EXPECT_EQ(zarn_call_trace.esi, kEsi);
        EXPECT_EQ(zarn_call_trace.edi, kEdi);
        EXPECT_EQ(zarn_call_trace.ebp, kEbp);
    }
}

} // namespace
