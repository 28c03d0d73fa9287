#include "display/display.h"
#include "platform/ports.h"

namespace {

constexpr uint16_t VbeSuccess = 0x004F;
constexpr uint16_t VbeMode640x480x256 = 0x0101;
constexpr uint16_t VbeModeListEnd = 0xFFFF;
constexpr uint8_t VideoModePtrField = 0x0E;
// Real mode lists hold a few dozen modes. A list without its end is read no
// further than this, so a broken BIOS cannot keep the walk going for ever.
constexpr uint16_t VbeModeListLimit = 256;

constexpr uint16_t ParadiseSignatureAt = 0x007D;
constexpr uint16_t AtiSignatureAt = 0x0031;

constexpr uint8_t TridentVersionIndex = 0x0B;
constexpr uint8_t TridentAnswersVga = 0x02;
constexpr uint8_t Trident8900Versions[] = {0x03, 0x04, 0x13, 0x23, 0x83, 0x93};

constexpr uint8_t OakProbeIndex = 0x1A;
constexpr uint8_t OakBit6 = 0x40, OakBits5And6 = 0x60;

constexpr uint8_t TsengKeyFirst = 0x03, TsengKeySecond = 0xA0;
// Attribute index 16h with bit 5 (palette address source) set, so the
// screen stays on while the register is reached.
constexpr uint8_t TsengAttributeIndex = 0x36;
constexpr uint8_t TsengAttributeBit = 0x10;
constexpr uint8_t TsengCrtcIndex = 0x33;
constexpr uint8_t TsengCrtcBits = 0x0F;

// 004Fh from 4F00h, and 0101h in the mode list before its FFFFh end.
bool vbeOffersMode101(Viewer& v) {
    uint8_t* info = v.scratch.vbe.controllerInfo;
    if (readVbeControllerInfo(v.platform, info) != VbeSuccess) return false;
    FarAddress at = farAddressAt(info + VideoModePtrField);
    for (uint16_t n = 0; n < VbeModeListLimit; ++n) {
        uint16_t mode = readFarWord(v.platform, at);
        if (mode == VbeModeListEnd) return false;
        if (mode == VbeMode640x480x256) return true;
        at.offset = static_cast<uint16_t>(at.offset + 2);
    }
    return false;
}

bool isTrident8900(uint8_t version) {
    for (uint8_t known : Trident8900Versions)
        if (version == known) return true;
    return false;
}

// The Oak index register reads back what was written with bit 6 set.
bool oakAnswers(Viewer& v) {
    outByte(v.platform, port::OakIndex, OakProbeIndex);
    ioPause(v.platform);
    uint8_t echo = inByte(v.platform, port::OakIndex);
    return echo == (OakProbeIndex | OakBit6) || echo == (OakProbeIndex | OakBits5And6);
}

uint16_t colourOr(Viewer& v, uint16_t monochromePort) {
    bool colour = inByte(v.platform, port::MiscOutputRead) & 0x01;
    return static_cast<uint16_t>(colour ? monochromePort + port::ColourOffset : monochromePort);
}

// Reaches attribute register 16h: the status read puts the controller's
// flip-flop at "index".
void selectTsengAttribute(Viewer& v, uint16_t status) {
    inByte(v.platform, status);
    ioPause(v.platform);
    outByte(v.platform, port::AttributeController, TsengAttributeIndex);
    ioPause(v.platform);
}

// An ET4000, once its key is in, keeps a change of bit 4 of attribute
// register 16h; the register is put back as it was.
bool tsengAttributeTakesChange(Viewer& v) {
    uint16_t status = colourOr(v, port::MonochromeStatus);
    outByte(v.platform, port::HerculesConfig, TsengKeyFirst);
    outByte(v.platform, static_cast<uint16_t>(status - 2), TsengKeySecond);  // mode control
    inByte(v.platform, status);
    ioPause(v.platform);
    outByte(v.platform, port::AttributeController, TsengAttributeIndex);
    uint8_t first = inByte(v.platform, port::AttributeRead);
    ioPause(v.platform);
    selectTsengAttribute(v, status);
    outByte(v.platform, port::AttributeController, first ^ TsengAttributeBit);
    ioPause(v.platform);
    selectTsengAttribute(v, status);
    uint8_t changed = inByte(v.platform, port::AttributeRead);
    ioPause(v.platform);
    inByte(v.platform, status);
    outByte(v.platform, port::AttributeController, TsengAttributeIndex);
    ioPause(v.platform);
    outByte(v.platform, port::AttributeController, first);
    ioPause(v.platform);
    return changed != first;
}

// ... and a change of the low four bits of CRTC register 33h.
bool tsengCrtcTakesChange(Viewer& v) {
    uint16_t index = colourOr(v, port::MonochromeCrtcIndex);
    uint16_t data = static_cast<uint16_t>(index + 1);
    outByte(v.platform, index, TsengCrtcIndex);
    ioPause(v.platform);
    uint8_t first = inByte(v.platform, data);
    ioPause(v.platform);
    outByte(v.platform, data, first ^ TsengCrtcBits);
    ioPause(v.platform);
    uint8_t changed = inByte(v.platform, data);
    outByte(v.platform, data, first);
    return ((changed ^ first) & TsengCrtcBits) != 0;
}

}  // namespace

bool matchRomSignature(Viewer& v, uint16_t offset, const char* signature, uint8_t count) {
    for (uint8_t i = 0; i < count; ++i) {
        FarAddress at{segment::VideoRom, static_cast<uint16_t>(offset + i)};
        if (readFarByte(v.platform, at) != static_cast<uint8_t>(signature[i])) return false;
    }
    return true;
}

uint8_t readIndexedPort(Viewer& v, uint16_t indexPort, uint8_t index) {
    outByte(v.platform, indexPort, index);
    ioPause(v.platform);
    return inByte(v.platform, static_cast<uint16_t>(indexPort + 1));
}

// The first probe that answers decides. A chip that reports Trident version
// 2 is a plain VGA as far as this viewer goes, and is probed no further.
int16_t detectExtendedAdapter(Viewer& v) {
    if (vbeOffersMode101(v)) return DisplayVESA;
    if (matchRomSignature(v, ParadiseSignatureAt, "VGA=", 4)) return DisplayParadise;
    if (matchRomSignature(v, AtiSignatureAt, "761295520", 9)) return DisplayATI;
    uint8_t version = readIndexedPort(v, port::SequencerIndex, TridentVersionIndex);
    if (version == TridentAnswersVga) return DisplayVGA;
    if (isTrident8900(version)) return DisplayTrident8900;
    if (oakAnswers(v)) return DisplayOak;
    if (!tsengAttributeTakesChange(v)) return DisplayVGA;
    return tsengCrtcTakesChange(v) ? DisplayTsengET4000 : DisplayVGA;
}
