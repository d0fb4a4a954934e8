/* The stack-checking call of spec_broker.c, for 32-bit Windows (a C function,
 * cdecl, hence the leading underscore of its name):
 *
 *   uint32_t spec_broker_call(void* fn, int32_t pushArg, void* arg, int32_t* drift);
 *
 * calls fn with its one argument arg (or with none when pushArg is 0), stores
 * in *drift the stack pointer after the call minus the one before it (0 when fn
 * popped its own argument, as the Windows API's convention has it; -4 when it
 * left it to its caller), puts the stack pointer back as it was and returns
 * fn's result. */
        .text
        .globl  _spec_broker_call
_spec_broker_call:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    %esp, %ebx          /* the stack pointer before the call */
        cmpl    $0, 12(%ebp)        /* pushArg */
        je      1f
        pushl   16(%ebp)            /* arg */
1:      call    *8(%ebp)            /* fn */
        movl    %esp, %ecx
        subl    %ebx, %ecx
        movl    20(%ebp), %edx      /* drift */
        movl    %ecx, (%edx)
        movl    %ebx, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
