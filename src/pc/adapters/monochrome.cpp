#include "pc/adapters/monochrome.h"

#include "pc/adapters/colours.h"
#include "pc/adapters/interleaved_bitmap.h"
#include "pc/adapters/motorola_text.h"
#include "pc/adapters/repeating_memory.h"

namespace pc {

namespace {

constexpr uint16_t CrtcIndexPort = 0x3B4, CrtcDataPort = 0x3B5;
constexpr uint16_t ModeControlPort = 0x3B8, StatusPort = 0x3BA, ConfigurationPort = 0x3BF;

// Mode control:  bit 7 page 1 (Hercules) | bit 5 blink | bit 3 video enable |
//                bit 1 graphics (Hercules) | bit 0 high resolution
constexpr uint8_t PageOne = 0x80, Blink = 0x20, VideoEnable = 0x08, Graphics = 0x02;
// Configuration switch (Hercules):  bit 1 page 1 decoded at B8000h |
//                                   bit 0 graphics may be selected
constexpr uint8_t AllowPageOne = 0x02, AllowGraphics = 0x01;
// Status:  bit 7 vertical sync, low during the retrace (Hercules only; the
//          MDA leaves it clear) | bit 0 horizontal retrace
constexpr uint8_t HerculesNotInRetrace = 0x80, HorizontalRetrace = 0x01;

constexpr uint32_t MemoryBase = 0xB0000, PageOneBase = 0xB8000, MemoryEnd = 0xC0000;
constexpr uint32_t MdaMemoryBytes = 0x1000, HerculesMemoryBytes = 0x10000;
constexpr uint32_t HerculesPageBytes = 0x8000;

}  // namespace

Monochrome::Monochrome(MonochromeModel model, const VirtualClock& clock)
    : model_(model),
      clock_(clock),
      timing_{50.0, 18432.0, 0.03, 0.2},
      memory_(model == MonochromeModel::Hercules ? HerculesMemoryBytes : MdaMemoryBytes, 0) {}

bool Monochrome::decodesPort(uint16_t port) const {
    return (port >= CrtcIndexPort && port <= StatusPort) || (isHercules() && port == ConfigurationPort);
}

uint8_t Monochrome::readPort(uint16_t port) { return port == StatusPort ? readStatus() : 0xFF; }

uint8_t Monochrome::readStatus() const {
    Nanoseconds now = clock_.now();
    uint8_t status = timing_.inHorizontalBlank(now) ? HorizontalRetrace : 0;
    if (isHercules() && !timing_.inVerticalRetrace(now)) status |= HerculesNotInRetrace;
    return status;
}

void Monochrome::writePort(uint16_t port, uint8_t value) {
    switch (port) {
        case CrtcIndexPort: crtc_.writeIndex(value); break;
        case CrtcDataPort: crtc_.writeData(value); break;
        case ModeControlPort: writeModeControl(value); break;
        case ConfigurationPort: configuration_ = value; break;
        default: break;
    }
}

// The MDA has no graphics and no second page; on the Hercules card the
// configuration switch decides whether those bits take effect.
void Monochrome::writeModeControl(uint8_t value) {
    if (!isHercules()) value &= static_cast<uint8_t>(~(Graphics | PageOne));
    if (!(configuration_ & AllowGraphics)) value &= static_cast<uint8_t>(~(Graphics | PageOne));
    if (!(configuration_ & AllowPageOne)) value &= static_cast<uint8_t>(~PageOne);
    if (!(value & Graphics)) aboutToLeaveGraphics();
    modeControl_ = value;
}

// The MDA's 4 KB repeat through B0000h-B7FFFh. The Hercules card answers
// B0000h-B7FFFh, and B8000h-BFFFFh only with page 1 switched on, so that a
// colour card can sit beside it.
bool Monochrome::decodesMemory(uint32_t address) const {
    if (address < MemoryBase || address >= MemoryEnd) return false;
    if (address < PageOneBase) return true;
    return isHercules() && (configuration_ & AllowPageOne);
}

uint32_t Monochrome::memoryOffset(uint32_t address) const {
    return (address - MemoryBase) % static_cast<uint32_t>(memory_.size());
}

uint8_t Monochrome::readMemory(uint32_t address) { return memory_[memoryOffset(address)]; }
void Monochrome::writeMemory(uint32_t address, uint8_t value) { memory_[memoryOffset(address)] = value; }

void Monochrome::readMemoryBlock(uint32_t address, uint8_t* to, uint32_t count) {
    if (!decodesAll(address, count)) return VideoAdapter::readMemoryBlock(address, to, count);
    loadRepeating(memory_, address - MemoryBase, to, count);
}

void Monochrome::writeMemoryBlock(uint32_t address, const uint8_t* from, uint32_t count) {
    if (!decodesAll(address, count)) return VideoAdapter::writeMemoryBlock(address, from, count);
    storeRepeating(memory_, address - MemoryBase, from, count);
}

bool Monochrome::showsGraphics() const { return modeControl_ & Graphics; }

// Hercules graphics, from page 0 at B0000h or page 1 at B8000h. The card
// drives no intensity signal in graphics: lit dots glow at the normal level.
std::optional<Screen> Monochrome::render() const {
    if (!showsGraphics()) return std::nullopt;
    uint32_t page = (modeControl_ & PageOne) ? HerculesPageBytes : 0;
    return renderInterleavedBitmap(memory_, page, crtc_, (modeControl_ & VideoEnable) ? MonochromeNormal : Black);
}

// Text from B0000h in 9-dot cells, the line-graphics characters running on
// into the 9th dot; normal and intense dots at the monitor's two levels.
std::optional<TextPage> Monochrome::textPage() const {
    if (showsGraphics()) return std::nullopt;
    TextPage page = scanMotorolaText(memory_, crtc_);
    page.cellWidth = 9;
    page.lineGraphics = true;
    page.blink = modeControl_ & Blink;
    page.monochrome = true;
    if (modeControl_ & VideoEnable) {
        page.colours[7] = MonochromeNormal;
        page.colours[15] = MonochromeIntense;
    }
    return page;
}

std::vector<std::span<const uint8_t>> Monochrome::screenState() const {
    return {memory_, crtc_.registers, {&modeControl_, 1}};
}

}  // namespace pc
