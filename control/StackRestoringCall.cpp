#include "control/StackRestoringCall.h"

#if defined(__i386__)
// cdecl, so the symbol carries one leading underscore. esi keeps the stack
// pointer across the call (the callee preserves it in either convention); the
// arguments are copied below a 16-byte aligned stack pointer, first argument
// lowest, as both conventions expect.
asm(R"(
    .text
    .globl _ZarnCallRestoringStack
    .def _ZarnCallRestoringStack; .scl 2; .type 32; .endef
_ZarnCallRestoringStack:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    movl %esp, %esi
    movl 16(%ebp), %ecx
    leal 0(,%ecx,4), %eax
    subl %eax, %esp
    andl $-16, %esp
    movl 12(%ebp), %edx
    xorl %edi, %edi
1:
    cmpl %ecx, %edi
    jae 2f
    movl (%edx,%edi,4), %eax
    movl %eax, (%esp,%edi,4)
    incl %edi
    jmp 1b
2:
    call *8(%ebp)
    movl %esi, %esp
    popl %edi
    popl %esi
    popl %ebp
    ret
)");
#endif
