// Calls into the interface library so that the caller's stack is left as it
// was found, whichever convention the library's functions follow.
//
// On i686 a __stdcall function removes its arguments from the stack and a
// __cdecl one leaves them for the caller. The device's library does not say
// which it uses; a call that assumes the wrong one leaves the stack pointer off
// by the arguments' size, which in an optimised build crashes or corrupts
// data. So on i686 every call goes through a small routine that saves the
// stack pointer, pushes the arguments, calls, and puts the stack pointer back.
// On x86_64 there is one convention and the call is a plain call.
//
//   CallRestoringStack(g_open, 5, 0, 0, 0, &unused)  -> what the library returned
//
// Every argument is a 32-bit integer or a pointer, as the library's are.
#pragma once

#include <cstdint>
#include <type_traits>

#if defined(__i386__)
// function(arguments[0], ..., arguments[count - 1]), the stack pointer restored.
extern "C" int32_t ZarnCallRestoringStack(const void* function, const uint32_t* arguments,
                                          uint32_t count);
#endif

namespace stack_restoring_call {

template <typename T> uint32_t AsWord(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
    } else {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "32-bit integer or pointer");
        return static_cast<uint32_t>(value);
    }
}

} // namespace stack_restoring_call

template <typename Function, typename... Args>
int32_t CallRestoringStack(Function* function, Args... args) {
#if defined(__i386__)
    // One spare word keeps the array legal for functions without arguments.
    const uint32_t words[sizeof...(Args) + 1] = {stack_restoring_call::AsWord(args)..., 0};
    return ZarnCallRestoringStack(reinterpret_cast<const void*>(function), words,
                                  static_cast<uint32_t>(sizeof...(Args)));
#else
    return function(args...);
#endif
}
