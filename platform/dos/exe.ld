/* Small-model DOS .EXE: code in one segment, data, BSS and stack in another (DS = SS).
 *
 *   file:  | MZ header (32 bytes) | code (CS:0000 ...) | data (DS:0000 ...) |
 *   memory after the data: BSS, then the stack; DOS gives them from the header's
 *   minimum allocation. No relocations: the start-up code takes DS from SS, which DOS
 *   sets from the header to the data segment.
 *
 * Offsets in both segments start at 0; the first 16 bytes of the data segment are
 * kept free so that no object has the address 0 (a null pointer). */
OUTPUT_FORMAT(binary)
ENTRY(_start)

DOS_STACK_SIZE = 0x2000;     /* the program's stack, above the BSS */
DOS_ISR_STACK_SIZE = 0x800;  /* the interrupt stubs' own stack, in the BSS */
DOS_HEADER_SIZE = 32;

SECTIONS
{
    .header 0 : AT(0)
    {
        SHORT(0x5A4D)                                 /* "MZ" */
        SHORT(__file_size % 512)                      /* bytes in the last page */
        SHORT((__file_size + 511) / 512)              /* 512-byte pages in the file */
        SHORT(0)                                      /* relocations */
        SHORT(DOS_HEADER_SIZE / 16)                   /* header size in paragraphs */
        SHORT((__stack_top - __data_end + 15) / 16)   /* minimum extra paragraphs */
        SHORT(0xFFFF)                                 /* maximum extra paragraphs */
        SHORT(__code_size / 16)                       /* SS, relative to the load segment */
        SHORT(__stack_top)                            /* SP */
        SHORT(0)                                      /* checksum */
        SHORT(_start)                                 /* IP */
        SHORT(0)                                      /* CS, relative to the load segment */
        SHORT(0x1C)                                   /* relocation table offset */
        SHORT(0)                                      /* overlay number */
        . = DOS_HEADER_SIZE;
    }

    .text 0 : AT(DOS_HEADER_SIZE)
    {
        KEEP(*(.text.start))
        *(.text .text.*)
        . = ALIGN(16);
    }
    __code_size = SIZEOF(.text);

    .data 0 : AT(DOS_HEADER_SIZE + __code_size)
    {
        __data_start = .;
        LONG(0) LONG(0) LONG(0) LONG(0)               /* no object at address 0 */
        *(.rodata .rodata.*)
        *(.data .data.*)
        . = ALIGN(2);
    }
    __data_end = .;
    __file_size = DOS_HEADER_SIZE + __code_size + SIZEOF(.data);

    .bss __data_end (NOLOAD) :
    {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        DOS_ISR_STACK_BOTTOM = .;
        . += DOS_ISR_STACK_SIZE;
        DOS_ISR_STACK_TOP = .;
        __bss_end = .;
    }
    __stack_top = __bss_end + DOS_STACK_SIZE;

    .ctors_check (NOLOAD) : { *(.init_array*) *(.ctors*) *(.fini_array*) *(.dtors*) }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}

ASSERT(SIZEOF(.ctors_check) == 0, "a global needs a constructor at start-up: give it a constant initialiser")
ASSERT(__code_size <= 0x10000, "the code does not fit in its 64 KiB segment")
ASSERT(__stack_top <= 0xFFFE, "data, BSS and stack do not fit in their 64 KiB segment")
