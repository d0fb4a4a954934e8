/* The stack-checking calls of spec_broker.c, for 32-bit Windows (C functions,
 * cdecl, hence the leading underscore of their names):
 *
 *   uint32_t spec_broker_call1(void* fn, void* arg, int32_t* drift);
 *   uint32_t spec_broker_call0(void* fn, int32_t* drift);
 *
 * Each calls fn with its one argument (or none), stores in *drift the stack
 * pointer after the call minus the one before it (0 when fn popped its own
 * argument, as the Windows API's convention has it; -4 when it left it to its
 * caller), puts the stack pointer back as it was and returns fn's result. */
        .text
        .globl  _spec_broker_call1
_spec_broker_call1:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    %esp, %ebx          /* the stack pointer before the call */
        pushl   12(%ebp)            /* arg */
        call    *8(%ebp)            /* fn */
        movl    %esp, %ecx
        subl    %ebx, %ecx
        movl    16(%ebp), %edx      /* drift */
        movl    %ecx, (%edx)
        movl    %ebx, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret

        .globl  _spec_broker_call0
_spec_broker_call0:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    %esp, %ebx
        call    *8(%ebp)
        movl    %esp, %ecx
        subl    %ebx, %ecx
        movl    12(%ebp), %edx
        movl    %ecx, (%edx)
        movl    %ebx, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
