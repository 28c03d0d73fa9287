/*
 * Carries out DOS services as direct calls on the machine: each service the program calls does its
 * work and charges simulated time through spend. startProgram comes first, since it records the
 * PSP segment and the tick vector that are handed out later. A change of vector 1Ch also passes
 * through noteUserTickChange, which turns hooking and unhooking into the start and end of a wait.
 */
#include "pc/dos.h"

#include "pc/machine.h"

namespace pc {

namespace {
constexpr uint8_t UserTickVector = 0x1C;
constexpr Nanoseconds CharacterOutput = microseconds(50);
}  // namespace

void Dos::startProgram(uint16_t pspSegment) {
    pspSegment_ = pspSegment;
    tickVectorAtStart_ = machine_.vector(UserTickVector);
}

void Dos::printString(const char* text) {
    size_t length = 0;
    while (text[length] != '$') ++length;
    output_.append(text, length);
    // The console is the screen, through the BIOS.
    for (size_t i = 0; i < length; ++i) machine_.videoBios().teletype(static_cast<uint8_t>(text[i]));
    machine_.spend(cost::DosCall + static_cast<Nanoseconds>(length) * CharacterOutput);
}

// A program that hooks the user tick starts a timed wait; putting back the
// handler it replaced ends it.
void Dos::setVector(uint8_t number, FarPointer handler) {
    if (number == UserTickVector) noteUserTickChange(machine_.vector(number), handler);
    machine_.setVector(number, handler);
    machine_.spend(cost::DosCall);
}

void Dos::noteUserTickChange(FarPointer from, FarPointer to) {
    // Empty means no wait is running. During a wait a change to a third handler does nothing here:
    // the first replaced handler stays saved, and only its return ends the wait.
    if (!tickHookedFrom_) {
        if (to == from) return;
        tickHookedFrom_ = from;
        machine_.waitBegins();
    } else if (to == *tickHookedFrom_) {
        tickHookedFrom_.reset();
        machine_.waitEnds();
    }
}

FarPointer Dos::getVector(uint8_t number) {
    FarPointer handler = machine_.vector(number);
    machine_.spend(cost::DosCall);
    return handler;
}

uint16_t Dos::pspSegment() {
    machine_.spend(cost::DosCall);
    return pspSegment_;
}

void Dos::terminate(uint8_t returnCode) {
    machine_.spend(cost::DosCall);
    throw ProgramEnded{returnCode};
}

}  // namespace pc
