// The platform operations on a real PC under DOS, in inline assembly.
//
// The code runs in real mode with CS = DS = ES = SS (start.S); gcc's -m16
// code relies on DS, ES and SS staying so, and on the direction flag being
// clear. Far accesses therefore load FS, or save and restore DS or ES around
// a string instruction. String instructions use 16-bit addressing (SI, DI,
// CX), so offsets wrap inside their segment as the core expects.
//
// Later operations, how they fit (not built yet):
// - VESA BIOS 4F00h/4F01h: INT 10h with ES:DI at a near buffer (ES = DS
//   already); 4F02h and 4F05h: registers only. VESA BIOSes may use 32-bit
//   registers, so these calls save and restore them all (pushal/popal).
// - The window function that 4F01h reports: a far call (`lcallw *`) through
//   a near copy of its far pointer, with BX = 0 and DX = the window position
//   as 4F05h takes them.
// - INT 16h/01h: the zero flag says whether a key waits; AX is the key.
// - INT 21h/35h gives the old vector in ES:BX (ES put back afterwards); 25h
//   installs DS:DX, so the new vector's segment is CS.
// - The INT 1Ch entry stub, in start.S: the tick may interrupt the BIOS on
//   a stack of its own, while the compiled code needs SS = DS. The stub saves
//   the 32-bit registers it touches, DS, ES and SS:ESP, loads DS = ES = SS =
//   CS, ESP = the top of a small stack of its own inside the image, clears
//   the direction flag, calls the core's tick handler with `calll`, restores
//   everything and returns with `iret`. Interrupts stay disabled throughout,
//   as the BIOS calls it.
#include "viewer.h"

// The real PC keeps all of its state in its hardware.
struct Platform {};

namespace {

Platform dosPlatform;

// Near pointers are 32-bit in gcc's -m16 code with the upper half zero.
uint16_t nearOffset(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

// The front of the image (start.S) and the linker's end of the viewer.
extern "C" uint8_t pictureHeader[51];
extern "C" uint8_t picturePalette[768];
extern "C" const uint8_t viewerEndSymbol[] asm("viewerEnd");

// All of the viewer's state, constant-initialised into the image.
constinit Viewer viewer{dosPlatform};

extern "C" [[noreturn]] void startViewer() { runViewer(viewer); }

// ---- The program's own image ------------------------------------------------

const uint8_t* pictureHeaderBytes(Platform&) { return pictureHeader; }
const uint8_t* picturePaletteBytes(Platform&) { return picturePalette; }

uint16_t imageSegment(Platform&) {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

uint16_t viewerEnd(Platform&) { return nearOffset(viewerEndSymbol); }

// Our writer stores the load image's length in the header's first field,
// headerLong (image offset 3): the viewer's only way to know where the pixel
// data ends, since DOS does not say how much it loaded.
uint32_t imageLength(Platform&) {
    const uint8_t* h = pictureHeader;
    return h[0] | h[1] << 8 | static_cast<uint32_t>(h[2] | h[3] << 8) << 16;
}

// ---- DOS, INT 21h -----------------------------------------------------------

void printText(Platform&, const char* dollarTerminated) {
    uint16_t ax = 0x0900;
    asm volatile("int $0x21" : "+a"(ax) : "d"(nearOffset(dollarTerminated)) : "memory");
}

void endProgram(Platform&, uint8_t returnCode) {
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | returnCode)));
    __builtin_unreachable();
}

// ---- BIOS video, INT 10h ----------------------------------------------------

void setVideoMode(Platform&, uint8_t mode) {
    uint16_t ax = mode;
    asm volatile("int $0x10" : "+a"(ax));
}

uint8_t getVideoMode(Platform&) {
    uint16_t ax = 0x0F00, bx;
    asm volatile("int $0x10" : "+a"(ax), "=b"(bx));  // BH: the page
    return static_cast<uint8_t>(ax);
}

uint8_t readFunctionalityState(Platform&, uint8_t* buffer64) {
    uint16_t ax = 0x1B00, bx = 0;
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : "D"(nearOffset(buffer64)) : "memory");
    return static_cast<uint8_t>(ax);
}

void setPaletteRegister(Platform&, uint8_t reg, uint8_t value) {
    uint16_t ax = 0x1000;
    asm volatile("int $0x10" : "+a"(ax) : "b"(static_cast<uint16_t>(value << 8 | reg)));
}

void setDacRegister(Platform&, uint8_t reg, uint8_t red, uint8_t green, uint8_t blue) {
    uint16_t ax = 0x1010;
    asm volatile("int $0x10"
                 : "+a"(ax)
                 : "b"(static_cast<uint16_t>(reg)), "d"(static_cast<uint16_t>(red << 8)),
                   "c"(static_cast<uint16_t>(green << 8 | blue)));
}

// ---- BIOS keyboard and time -------------------------------------------------

uint16_t readKey(Platform&) {
    uint16_t ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax));
    return ax;
}

uint32_t readTickCount(Platform&) {
    uint16_t ax = 0x0000, high, low;
    asm volatile("int $0x1A" : "+a"(ax), "=c"(high), "=d"(low));  // AL: midnight passed
    return static_cast<uint32_t>(high) << 16 | low;
}

// ---- Ports --------------------------------------------------------------------

uint8_t inByte(Platform&, uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

void outByte(Platform&, uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

void outWord(Platform&, uint16_t port, uint16_t value) {
    asm volatile("outw %w0, %w1" : : "a"(value), "Nd"(port));
}

// ---- Memory outside the program's data --------------------------------------

uint16_t readFarWord(Platform&, FarAddress from) {
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%w2), %w0"
                 : "=r"(value)
                 : "r"(from.segment), "b"(from.offset));
    return value;
}

void writeFarWord(Platform&, FarAddress to, uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%w1)"
                 : : "r"(to.segment), "b"(to.offset), "r"(value));
}

void copyFarToFar(Platform&, FarAddress to, FarAddress from, uint16_t count) {
    uint16_t si = from.offset, di = to.offset;
    asm volatile(
        "pushw %%ds\n\tpushw %%es\n\t"
        "movw %w3, %%ds\n\tmovw %w4, %%es\n\t"
        "rep movsb (%%si), %%es:(%%di)\n\t"
        "popw %%es\n\tpopw %%ds"
        : "+S"(si), "+D"(di), "+c"(count)
        : "r"(from.segment), "r"(to.segment));
}

void copyFarToNear(Platform&, uint8_t* to, FarAddress from, uint16_t count) {
    uint16_t si = from.offset, di = nearOffset(to);
    asm volatile(
        "pushw %%ds\n\tmovw %w3, %%ds\n\t"
        "rep movsb (%%si), %%es:(%%di)\n\t"
        "popw %%ds"
        : "+S"(si), "+D"(di), "+c"(count)
        : "r"(from.segment)
        : "memory");
}

void copyNearToFar(Platform&, FarAddress to, const uint8_t* from, uint16_t count) {
    uint16_t si = nearOffset(from), di = to.offset;
    asm volatile(
        "pushw %%es\n\tmovw %w3, %%es\n\t"
        "rep movsb (%%si), %%es:(%%di)\n\t"
        "popw %%es"
        : "+S"(si), "+D"(di), "+c"(count)
        : "r"(to.segment)
        : "memory");
}

void fillFarWords(Platform&, FarAddress to, uint16_t value, uint16_t count) {
    uint16_t di = to.offset;
    asm volatile(
        "pushw %%es\n\tmovw %w3, %%es\n\t"
        "rep stosw %%ax, %%es:(%%di)\n\t"
        "popw %%es"
        : "+D"(di), "+c"(count)
        : "a"(value), "r"(to.segment)
        : "memory");
}

void fillFarBytes(Platform&, FarAddress to, uint8_t value, uint16_t count) {
    uint16_t di = to.offset;
    asm volatile(
        "pushw %%es\n\tmovw %w3, %%es\n\t"
        "rep stosb %%al, %%es:(%%di)\n\t"
        "popw %%es"
        : "+D"(di), "+c"(count)
        : "a"(value), "r"(to.segment)
        : "memory");
}

// ---- The processor ------------------------------------------------------------

void disableInterrupts(Platform&) { asm volatile("cli" : : : "memory"); }
void enableInterrupts(Platform&) { asm volatile("sti" : : : "memory"); }
