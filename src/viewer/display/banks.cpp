#include "display/display.h"
#include "platform/ports.h"

namespace {

constexpr uint8_t ParadiseLockIndex = 0x0F, ParadiseUnlocked = 0x05;
constexpr uint8_t ParadiseBankIndex = 0x09;
constexpr uint8_t AtiBankIndex = 0xB2;
constexpr uint8_t AtiKeptBits = 0xE1;  // bits 1-4 hold the bank
constexpr uint8_t GraphicsMiscIndex = 0x06, MemoryMapBit = 0x04;
constexpr uint8_t TridentVersionIndex = 0x0B, TridentBankIndex = 0x0E;
constexpr uint8_t TridentInvertedBit = 0x02;
constexpr uint8_t TsengKeyFirst = 0x03, TsengKeySecond = 0xA0;
constexpr uint8_t OakBankIndex = 0x11;

// Index in the low byte, value in the high byte: one 16-bit port write.
uint16_t indexed(uint8_t index, uint8_t value) { return static_cast<uint16_t>(value << 8 | index); }

// The low four bits of the bank in both halves of a byte: read and write
// bank alike.
uint8_t bothHalves(uint8_t bank) { return static_cast<uint8_t>((bank & 0x0F) * 0x11); }

// The bank register counts 4 KB units and stays locked until unlocked.
void programParadise(Viewer& v, uint8_t bank) {
    outWord(v.platform, port::GraphicsIndex, indexed(ParadiseLockIndex, ParadiseUnlocked));
    outWord(v.platform, port::GraphicsIndex, indexed(ParadiseBankIndex, static_cast<uint8_t>(bank << 4)));
    enableInterrupts(v.platform);
}

void programAti(Viewer& v, uint8_t bank) {
    uint16_t extPort = v.banks.atiExtPort;
    disableInterrupts(v.platform);
    outByte(v.platform, extPort, AtiBankIndex);
    uint8_t old = inByte(v.platform, static_cast<uint16_t>(extPort + 1));
    outWord(v.platform, extPort,
            indexed(AtiBankIndex, static_cast<uint8_t>((old & AtiKeptBits) | (bank << 1))));
    enableInterrupts(v.platform);
}

// Reading the version register puts the chip in its new register set, where
// sequencer 0Eh holds the bank with bit 1 inverted.
void programTrident(Viewer& v, uint8_t bank) {
    disableInterrupts(v.platform);
    outByte(v.platform, port::GraphicsIndex, GraphicsMiscIndex);
    uint8_t misc = inByte(v.platform, port::GraphicsData);
    outWord(v.platform, port::GraphicsIndex, indexed(GraphicsMiscIndex, misc | MemoryMapBit));
    outByte(v.platform, port::SequencerIndex, TridentVersionIndex);
    inByte(v.platform, port::SequencerData);
    outWord(v.platform, port::SequencerIndex, indexed(TridentBankIndex, bank ^ TridentInvertedBit));
    enableInterrupts(v.platform);
}

// The key first, every time: nothing says it is still in.
void programTseng(Viewer& v, uint8_t bank) {
    outByte(v.platform, port::HerculesConfig, TsengKeyFirst);
    outByte(v.platform, port::ColourModeControl, TsengKeySecond);
    outByte(v.platform, port::TsengSegmentSelect, bothHalves(bank));
}

void programOak(Viewer& v, uint8_t bank) {
    outWord(v.platform, port::OakIndex, indexed(OakBankIndex, bothHalves(bank)));
    enableInterrupts(v.platform);
}

// Window positions count granularity units; the window function, where the
// mode has one, is the quicker road to the same place.
void programVesa(Viewer& v, uint8_t bank) {
    uint16_t position = static_cast<uint16_t>(bank << v.banks.granularityShift);
    if (v.banks.windowFunction.segment != 0) {
        callVbeWindowFunction(v.platform, v.banks.windowFunction, position);
    } else {
        setVbeWindow(v.platform, position);
    }
}

}  // namespace

void selectBank(Viewer& v, uint16_t bankWord) {
    uint8_t bank = static_cast<uint8_t>(bankWord);
    if (bank == v.banks.currentBank) return;
    v.banks.currentBank = bank;
    switch (v.settings.displayType) {
        case DisplayParadise: programParadise(v, bank); break;
        case DisplayATI: programAti(v, bank); break;
        case DisplayTrident8900: programTrident(v, bank); break;
        case DisplayTsengET4000: programTseng(v, bank); break;
        case DisplayOak: programOak(v, bank); break;
        case DisplayVESA: programVesa(v, bank); break;
        default: break;
    }
}
