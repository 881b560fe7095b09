/* GFXTEST: one picture drawn by the graphics library, built for both machines (the
 * DOS program GFXTEST.EXE and the host program dos_gfxtest with the simulated PC),
 * so that DOSBox's screen and the simulated adapter's can be compared pixel for
 * pixel (tests/dos/dosbox-test.sh gfx). Only pc.h and the graphics library.
 *
 * It detects the adapter, draws (an area kept in the spare display memory and put
 * back among it: where nothing can be kept, the band drawn over it stays), and waits
 * for a key; then back to text mode. When
 * the library does not start it writes the message and ends with status 1. */
#include "platform/gfx/gfx.h"

static UINT8 IMAGE[2048];

static void SCENE(void) {
    INT16 W = GFX_MAXX(), H = GFX_MAXY();
    GFX_SETBKCOLOR(1);
    GFX_SETCOLOR(15);
    GFX_RECTANGLE(0, 0, W, H);
    /* Lines in every direction from one centre, and clipped ones past the edges. */
    for (INT16 I = 0; I < 16; I++) {
        GFX_SETCOLOR((INT16)(I & 15));
        GFX_LINE(160, 120, (INT16)(60 + I * 13), 20);
        GFX_LINE(160, 120, (INT16)(60 + I * 13), 220);
        GFX_LINE(160, 120, 60, (INT16)(20 + I * 13));
        GFX_LINE(160, 120, 260, (INT16)(20 + I * 13));
    }
    GFX_SETCOLOR(14);
    GFX_LINE(-50, H - 30, W + 50, H - 90);
    /* XOR lines cross twice-drawn ones. */
    GFX_SETWRITEMODE(GFX_XOR);
    GFX_SETCOLOR(10);
    GFX_RECTANGLE(300, 20, 420, 100);
    GFX_RECTANGLE(330, 40, 450, 120);
    GFX_LINE(300, 20, 450, 120);
    GFX_LINE(300, 20, 450, 120);
    GFX_SETWRITEMODE(GFX_COPY);
    /* Every character of the font, both halves. */
    char LINE[33];
    for (INT16 ROW = 0; ROW < 8; ROW++) {
        for (INT16 I = 0; I < 32; I++) {
            INT16 C = (INT16)(ROW * 32 + I);
            LINE[I] = (char)(C == 0 ? ' ' : C);
        }
        LINE[32] = 0;
        GFX_SETCOLOR((INT16)(9 + ROW % 7));
        GFX_OUTTEXTXY(300, (INT16)(140 + ROW * 10), LINE);
    }
    GFX_SETCOLOR(12);
    GFX_OUTTEXTXY(303, 225, "Program OK      ");
    /* An image saved and written back copied, XORed and inverted, at odd columns. */
    UINT16 SIZE = GFX_IMAGESIZE(150, 110, 190, 140);
    if (SIZE <= sizeof IMAGE) {
        GFX_GETIMAGE(150, 110, 190, 140, IMAGE, sizeof IMAGE);
        GFX_PUTIMAGE(13, 250, IMAGE, GFX_COPY_PUT);
        GFX_PUTIMAGE(77, 250, IMAGE, GFX_NOT_PUT);
        GFX_PUTIMAGE(141, 250, IMAGE, GFX_XOR_PUT);
        GFX_PUTIMAGE(150, 260, IMAGE, GFX_XOR_PUT);
    }
    /* An area kept in the adapter's spare memory, drawn over and put back. The band
     * is drawn either way, so a refused keep leaves it on the picture. */
    INT16 KEPT = GFX_KEEPAREA(13, 240, 300, 330) == 0;
    GFX_SETCOLOR(13);
    for (INT16 Y = 235; Y <= 335; Y++) GFX_LINE(0, Y, 320, Y);
    if (KEPT) GFX_PUTBACKAREA();
}

int PROGRAM_ENTRY(int, char **) {
    INT16 DRIVER = GFX_DETECT, MODE = 0;
    GFX_INIT(&DRIVER, &MODE);
    INT16 R = GFX_RESULT();
    if (R != GFX_OK) {
        DOS_PUTS(GFX_ERRORMSG(R));
        DOS_PUTS("\n");
        return 1;
    }
    SCENE();
    BIOS_KBD_READ();
    GFX_CLOSE();
    return 0;
}
