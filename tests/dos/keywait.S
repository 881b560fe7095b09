/* KEYWAIT.COM: a resident program for the DOSBox sessions (tests/dos/winplay.cpp).
 * It tells the session player over the serial port COM1 when the DOS program waits
 * for a key, the way the simulated PC hands over a key only when the program asks.
 *
 * It watches, in front of the BIOS and DOS:
 *   int 16h AH=00h/10h, 01h/11h   the program reads a key or asks whether one waits
 *   int 21h AH=0Bh                the same through DOS (DOS reads keys through 16h)
 *   int 15h AH=4Fh                a byte from the keyboard reaches a keyboard handler
 *                                 (the BIOS's and the program's own both call it)
 * The player sends one byte, a request: the number of timer ticks the program must
 * have been waiting. The answer goes at the first ask that finds the keystroke buffer
 * empty, when the program has asked at least ASKS_IN_A_ROW times since the last byte
 * from the keyboard or keystroke found, and when both that byte and the request are
 * at least the requested ticks old: one byte, the number of key bytes seen (mod 256),
 * so that the player knows its key has arrived before it goes on. The keyboard's
 * answers to commands (FA, FE, EE, 00, FF; not AA, which is also the left Shift's
 * release) are no key bytes.
 *
 * A make code of a key that is down already is DOSBox's typematic repeat (the player
 * may hold a key while the program is busy; the simulated PC's keyboard does not
 * repeat): it is dropped, int 15h AH=4Fh returns with the carry clear.
 * A read that would wait (AH=00h/10h on an empty buffer) waits here, asking, so that
 * requests are answered meanwhile; then the BIOS takes the key.
 *
 * Apart from the repeats, nothing the program sees changes: every call goes on to
 * the BIOS or DOS with its registers and flags as they came. The UART runs at
 * 115200 baud, 8N1, without interrupts.
 */
	.code16
	.text
	.globl _start
_start:
	jmp	install

#define BDA_SEG 0x40
#define BDA_HEAD 0x1A           /* keystroke buffer: next to read */
#define BDA_TAIL 0x1C           /* keystroke buffer: next to write */
#define BDA_TICKS 0x6C          /* timer ticks since midnight, low word */
#define COM1 0x3F8
#define UART_DATA (COM1 + 0)    /* receive / transmit buffer; divisor low with DLAB */
#define UART_IER (COM1 + 1)     /* interrupt enable; divisor high with DLAB */
#define UART_FCR (COM1 + 2)     /* FIFO control */
#define UART_LCR (COM1 + 3)     /* line control: DLAB, word length */
#define UART_MCR (COM1 + 4)     /* modem control: DTR, RTS */
#define UART_LSR (COM1 + 5)     /* line status: bit 0 data ready */
#define ASKS_IN_A_ROW 3         /* the program is in its loop waiting for a key */

old15:	.long	0
old16:	.long	0
old21:	.long	0
keybytes: .byte	0               /* key bytes seen, mod 256 */
pending: .byte	0               /* a request waits for its answer */
wanted:	.word	0               /* its ticks */
asked_at: .word	0               /* the tick it arrived */
empty_asks: .word 0             /* asks that found no keystroke since the last reset */
reset_at: .word	0               /* the tick of the last key byte or keystroke found */
prefix:	.byte	0               /* 0x80 after an E0 byte */
pause_left: .byte 0             /* bytes of the Pause key's sequence still to come */
keys_down: .fill 32, 1, 0       /* a bit for each make code (0x80 with E0) of a key down */
replies: .byte	0xFA, 0xFE, 0xEE, 0x00, 0xFF /* the keyboard's answers, no keys */
replies_end:

/* A byte from the keyboard (AL) reached a keyboard handler. Out: CF set when it is
 * to be dropped, a make code of a key already down. */
keyboard_byte:
	push	%ax
	push	%bx
	push	%cx
	mov	$replies_end - replies, %cx
	mov	$replies, %bx
1:	cmp	%cs:(%bx), %al
	je	7f                      /* an answer to a command: no key byte */
	inc	%bx
	loop	1b
	incb	%cs:keybytes
	cmpb	$0, %cs:pause_left
	je	2f
	decb	%cs:pause_left          /* inside the Pause key's sequence */
	jmp	7f
2:	cmp	$0xE1, %al
	jne	3f
	movb	$2, %cs:pause_left
	jmp	7f
3:	cmp	$0xE0, %al
	jne	4f
	movb	$0x80, %cs:prefix
	jmp	7f
4:	mov	%al, %bl                /* the key: its code, 0x80 with the prefix */
	and	$0x7F, %bl
	or	%cs:prefix, %bl
	movb	$0, %cs:prefix
	mov	%bl, %cl
	and	$7, %cl
	mov	$1, %ah
	shl	%cl, %ah                /* its bit */
	xor	%bh, %bh
	shr	$3, %bl                 /* its byte in keys_down */
	test	$0x80, %al
	jz	5f
	not	%ah                     /* a break: the key is up */
	and	%ah, %cs:keys_down(%bx)
	jmp	7f
5:	test	%ah, %cs:keys_down(%bx)
	jz	6f
	call	reset
	stc                             /* a repeat */
	jmp	8f
6:	or	%ah, %cs:keys_down(%bx)
7:	call	reset
	clc
8:	pop	%cx
	pop	%bx
	pop	%ax
	ret

/* Something reached the program: the count of asks starts again. */
reset:
	push	%ax
	push	%es
	mov	$BDA_SEG, %ax
	mov	%ax, %es
	mov	%es:BDA_TICKS, %ax
	mov	%ax, %cs:reset_at
	movw	$0, %cs:empty_asks
	pop	%es
	pop	%ax
	ret

/* The program asks for a key. Out: ZF set when the keystroke buffer is empty. */
asked:
	push	%ax
	push	%bx
	push	%dx
	push	%es
	mov	$BDA_SEG, %ax
	mov	%ax, %es
	mov	%es:BDA_TICKS, %bx
	mov	%es:BDA_HEAD, %ax
	cmp	%es:BDA_TAIL, %ax
	je	1f
	call	reset                   /* a keystroke waits: the program goes on with it */
	jmp	9f
1:	incw	%cs:empty_asks
	jnz	2f
	decw	%cs:empty_asks
2:	cmpb	$0, %cs:pending
	jne	3f
	mov	$UART_LSR, %dx
	in	%dx, %al
	test	$1, %al
	jz	8f
	mov	$UART_DATA, %dx
	in	%dx, %al
	xor	%ah, %ah
	mov	%ax, %cs:wanted
	mov	%bx, %cs:asked_at
	movb	$1, %cs:pending
3:	cmpw	$ASKS_IN_A_ROW, %cs:empty_asks
	jb	8f
	mov	%bx, %ax
	sub	%cs:reset_at, %ax
	cmp	%cs:wanted, %ax
	jb	8f
	mov	%bx, %ax
	sub	%cs:asked_at, %ax
	cmp	%cs:wanted, %ax
	jb	8f
	mov	$UART_DATA, %dx
	mov	%cs:keybytes, %al
	out	%al, %dx
	movb	$0, %cs:pending
8:	xor	%ax, %ax                /* ZF: empty */
9:	pop	%es
	pop	%dx
	pop	%bx
	pop	%ax
	ret

int15:
	pushf
	cmp	$0x4F, %ah
	jne	1f
	call	keyboard_byte
	jc	2f
1:	popf
	ljmp	*%cs:old15
2:	popf                            /* dropped: back with the carry clear */
	push	%bp
	mov	%sp, %bp
	andw	$0xFFFE, 6(%bp)         /* the flags under BP, IP and CS */
	pop	%bp
	iret

int16:
	pushf
	cmp	$0x00, %ah
	je	2f
	cmp	$0x10, %ah
	je	2f
	cmp	$0x01, %ah
	je	1f
	cmp	$0x11, %ah
	jne	9f
1:	call	asked
	jmp	9f
2:	call	asked                   /* a read: wait here while nothing is there */
	jnz	9f
	sti
	jmp	2b
9:	popf
	ljmp	*%cs:old16

int21:
	pushf
	cmp	$0x0B, %ah
	jne	1f
	call	asked
1:	popf
	ljmp	*%cs:old21

/* Everything from here on is given back to DOS. */
install:
	mov	$0x3515, %ax
	int	$0x21
	mov	%bx, old15
	mov	%es, old15 + 2
	mov	$0x3516, %ax
	int	$0x21
	mov	%bx, old16
	mov	%es, old16 + 2
	mov	$0x3521, %ax
	int	$0x21
	mov	%bx, old21
	mov	%es, old21 + 2

	mov	$UART_LCR, %dx          /* 115200 baud (divisor 1), 8 bits, no parity, 1 stop */
	mov	$0x80, %al
	out	%al, %dx
	mov	$UART_DATA, %dx
	mov	$1, %al
	out	%al, %dx
	mov	$UART_IER, %dx
	xor	%al, %al
	out	%al, %dx
	mov	$UART_LCR, %dx
	mov	$0x03, %al
	out	%al, %dx
	mov	$UART_IER, %dx          /* no interrupts: polled */
	xor	%al, %al
	out	%al, %dx
	mov	$UART_FCR, %dx
	out	%al, %dx
	mov	$UART_MCR, %dx          /* DTR and RTS on */
	mov	$0x03, %al
	out	%al, %dx
	mov	$UART_DATA, %dx         /* nothing left over */
	in	%dx, %al

	cli
	mov	$0x2515, %ax
	mov	$int15, %dx
	int	$0x21
	mov	$0x2516, %ax
	mov	$int16, %dx
	int	$0x21
	mov	$0x2521, %ax
	mov	$int21, %dx
	int	$0x21
	sti

	mov	$install + 15, %dx      /* stay resident: the PSP and the handlers */
	shr	$4, %dx
	mov	$0x3100, %ax
	int	$0x21
