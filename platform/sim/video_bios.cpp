// The simulated video BIOS and the display adapters; see video_bios.h.
#include "platform/sim/video_bios.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/adapters.h"
#include "platform/pc.h"
#include "platform/sim/bios_data.h"
#include "platform/sim/console.h"
#include "platform/sim/hercules.h"
#include "platform/sim/machine.h"
#include "platform/sim/romfont.h"
#include "platform/sim/vga.h"
#include "platform/sim/settings.h"

namespace sim {
namespace {

constexpr uint32_t VIDEO_ROM_FIRST = 0xC0000, VIDEO_ROM_LAST = 0xC7FFF;
constexpr uint8_t INT_VIDEO = 0x10;
constexpr uint8_t VIDEO_SET_CURSOR = 0x02;  // DH row, DL column
constexpr uint8_t VIDEO_GET_CURSOR = 0x03;  // DH row, DL column back
constexpr uint8_t VIDEO_SCROLL_UP = 0x06;   // AL lines, BH attribute, CH,CL to DH,DL
constexpr uint8_t VIDEO_TELETYPE = 0x0E;    // AL the character

struct VideoBios {
    Display kind = Display::Vga;
    // The window spans 0xC7FFF - 0xC0000 + 1 = 32768 bytes, and whatever the fonts do not cover
    // reads as 0xFF.
    std::vector<uint8_t> rom = std::vector<uint8_t>(VIDEO_ROM_LAST - VIDEO_ROM_FIRST + 1, 0xFF);
    uint32_t vector = 0;
    // The size of the last graphics picture, so that a colour adapter in text mode yields a blank
    // picture of the same size.
    int last_graphics_width = 640, last_graphics_height = 480;
};

VideoBios &VB() {
    static VideoBios v;
    return v;
}

Display kind_from_settings() {
    const std::string &s = settings().display;
    if (s.empty() || s == "vga") return Display::Vga;
    if (s == "hercules") return Display::Hercules;
    if (s == "none") return Display::None;
    fprintf(stderr, "KBPROG_SIM_DISPLAY=%s: not vga, hercules or none; taking vga\n", s.c_str());
    return Display::Vga;
}

void set_mode_byte(uint8_t mode) { mem_write(linear(bda::SEG, bda::VIDEO_MODE), mode); }

// Bit 7 of AL asks to keep display memory: AL = 0x92 sets mode 0x12 with clear false. A mode the
// fitted card does not have returns before anything changes, so the mode byte in the BIOS data
// area keeps naming the mode in force.
void set_mode(Regs &r) {
    VideoBios &v = VB();
    uint8_t mode = uint8_t(r.al() & 0x7F);
    bool clear = !(r.al() & 0x80);
    bool text = mode == MODE_TEXT_80X25 || mode == MODE_MONO_TEXT;
    if (v.kind == Display::Vga) {
        if (mode != MODE_TEXT_80X25 && mode != MODE_EGA_640X350 && mode != MODE_VGA_640X480) return;
        vga_set_mode(mode, clear);
    } else {
        if (mode != MODE_MONO_TEXT) return;
        hercules_set_text_mode();
    }
    set_mode_byte(mode);
    text_set_shown(text);
    // Scrolling by 0 lines is the BIOS convention for blanking the whole window, here the full
    // text screen.
    if (text && clear) {
        text_scroll_up(0, TEXT_ATTR_NORMAL, 0, 0, TEXT_ROWS - 1, TEXT_COLS - 1);
        text_set_cursor(0, 0);
    }
}

// The caller gets the font as a far pointer in ES:BP, for example C000:3000 for the lower half.
// Any other selector in BH leaves all registers untouched.
void font_info(Regs &r) {
    uint8_t which = uint8_t(r.bx >> 8);
    if (which != VIDEO_FONT_8X8_LOW && which != VIDEO_FONT_8X8_HIGH) return;
    r.es = VIDEO_ROM_SEG;
    r.bp = which == VIDEO_FONT_8X8_LOW ? VIDEO_FONT_LOW_OFF : VIDEO_FONT_HIGH_OFF;
    r.cx = 8;                              // bytes per character
    r.dx = uint16_t((r.dx & 0xFF00) | 24); // text rows - 1
}

// Interrupt 0x10. A monochrome card's BIOS knows the mode, cursor and text
// functions only; the EGA/VGA functions leave the registers as they were, which is
// how callers tell.
void video_service() {
    Regs &r = regs();
    bool ega_bios = VB().kind == Display::Vga;
    switch (r.ah()) {
    case VIDEO_SET_MODE: set_mode(r); break;
    case VIDEO_SET_CURSOR: text_set_cursor(r.dx >> 8, r.dx & 0xFF); break;
    case VIDEO_GET_CURSOR: r.dx = uint16_t(text_cursor_row() << 8 | text_cursor_col()); break;
    case VIDEO_SCROLL_UP:
        text_scroll_up(r.al(), uint8_t(r.bx >> 8), r.cx >> 8, r.cx & 0xFF, r.dx >> 8, r.dx & 0xFF);
        break;
    case VIDEO_TELETYPE: text_put(r.al()); break;
    case VIDEO_GET_MODE:
        // AH carries the column count and AL the mode, so mode 3 comes back as 0x5003. The mask
        // below then sets BH, the active page, to 0 and keeps BL.
        r.ax = uint16_t(80 << 8 | mem_read(linear(bda::SEG, bda::VIDEO_MODE)));
        r.bx &= 0x00FF;
        break;
    case VIDEO_FONT:
        if (ega_bios && r.al() == VIDEO_FONT_INFO) font_info(r);
        break;
    case VIDEO_ALT_SELECT:
        if (ega_bios && (r.bx & 0xFF) == VIDEO_EGA_INFO) {
            r.bx = 0x0003; // colour, 256 KiB of display memory
            r.cx = 0x0009; // feature bits 0, switches: enhanced colour display
        }
        break;
    case VIDEO_DISPLAY_COMBINATION:
        if (ega_bios && r.al() == 0) {
            // AL echoes the function number, which is how a caller knows that the function exists.
            // On a monochrome card AL stays 0.
            r.set_al(VIDEO_DISPLAY_COMBINATION);
            r.bx = DCC_VGA_COLOR; // active: VGA colour; no second display
        }
        break;
    default: break;
    }
}

// Copies half a font, 128 characters of 8 bytes each, or 1024 bytes. That is why the upper half in
// the video ROM starts 0x400 after the lower one.
void put_font(uint8_t *dest, int first_char) {
    const Font8x8 &f = rom_font();
    memcpy(dest, f.data() + first_char * 8, 128 * 8);
}

// Runs at each power-on and relies on the settings having been read before the reset hooks. Both
// adapters are reset whatever the choice, so the one not chosen is told that it is absent. The
// picture size remembered for text mode is not reset.
void reset() {
    VideoBios &v = VB();
    v.kind = kind_from_settings();
    vga_reset(v.kind == Display::Vga);
    hercules_reset(v.kind == Display::Hercules ? Mono::Hercules
                   : v.kind == Display::None   ? Mono::Mda
                                               : Mono::Absent);
    std::fill(v.rom.begin(), v.rom.end(), 0xFF);
    put_font(&v.rom[VIDEO_FONT_LOW_OFF], 0);
    put_font(&v.rom[VIDEO_FONT_HIGH_OFF], 128);
    // the system ROM's copy, and the vector to its upper half
    put_font(ram() + linear(ROM_FONT_SEG, ROM_FONT_OFF), 0);
    put_font(ram() + linear(ROM_FONT_SEG, SYSTEM_FONT_HIGH_OFF), 128);
    // A vector holds the segment in its upper 16 bits and the offset in the lower, so F000:F600 is
    // stored as 0xF000F600.
    set_vector(VECTOR_FONT_HIGH, uint32_t(ROM_FONT_SEG) << 16 | SYSTEM_FONT_HIGH_OFF);
    set_mode_byte(v.kind == Display::Vga ? MODE_TEXT_80X25 : MODE_MONO_TEXT);
    // Set again at every power-on, which drops any handler a program had put on interrupt 0x10.
    set_vector(INT_VIDEO, v.vector);
}

// Addresses are absolute, so 0xC3000 reads rom[0x3000]. Without the colour adapter the whole range
// reads 0xFF, as if no ROM were fitted.
uint8_t rom_read(uint32_t addr) {
    VideoBios &v = VB();
    return v.kind == Display::Vga ? v.rom[addr - VIDEO_ROM_FIRST] : 0xFF;
}

} // namespace

void video_install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    vga_install();
    hercules_install();
    // The empty write handler discards writes, which keeps the ROM contents fixed.
    map_memory(VIDEO_ROM_FIRST, VIDEO_ROM_LAST, {rom_read, [](uint32_t, uint8_t) {}});
    // The handler has to be registered before the reset hook first runs, because reset() copies
    // this value into the interrupt table.
    VB().vector = register_bios_handler(video_service, "bios.video");
    on_reset(reset);
}

Display display_kind() { return VB().kind; }

bool screen_in_graphics() { return vga_graphics() || hercules_graphics(); }

// In graphics the active adapter draws the picture. In text mode the result is all black and holds
// none of the text: 640 x 480 on a colour adapter until a graphics picture of another size has
// been taken, and the Hercules size on the monochrome cards.
Screen current_screen() {
    VideoBios &v = VB();
    if (vga_graphics()) {
        Screen s = vga_screen();
        v.last_graphics_width = s.width;
        v.last_graphics_height = s.height;
        return s;
    }
    if (hercules_graphics()) {
        v.last_graphics_width = HERC_WIDTH;
        v.last_graphics_height = HERC_HEIGHT;
        return hercules_screen();
    }
    Screen s;
    s.width = v.kind == Display::Vga ? v.last_graphics_width : HERC_WIDTH;
    s.height = v.kind == Display::Vga ? v.last_graphics_height : HERC_HEIGHT;
    s.rgb.assign(size_t(s.width) * s.height * 3, 0);
    return s;
}

uint64_t screen_generation() { return vga_generation() + hercules_generation(); }

double screen_refresh_hz() { return hercules_graphics() ? 50.0 : 60.0; }

} // namespace sim

// ---- pc.h: the video BIOS call, through the vector -----------------------------------

void BIOS_VIDEO(PCREGS *R) {
    sim::spend_call();
    sim::Regs &r = sim::regs();
    r.ax = R->AX;
    r.bx = R->BX;
    r.cx = R->CX;
    r.dx = R->DX;
    r.es = R->ES;
    r.bp = R->BP;
    sim::software_interrupt(sim::INT_VIDEO);
    R->AX = r.ax;
    R->BX = r.bx;
    R->CX = r.cx;
    R->DX = r.dx;
    R->ES = r.es;
    R->BP = r.bp;
}
