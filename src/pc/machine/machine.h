// The simulated PC: the board with the BIOS and DOS that run on it. Nothing
// here is global, so any number of machines can run side by side.
#pragma once
#include "pc/bios/bios.h"
#include "pc/bios/bios_video.h"
#include "pc/bios/vesa_bios.h"
#include "pc/board/board.h"
#include "pc/dos/dos.h"

namespace pc {

class Machine : public Board {
public:
    // Powered on: the BIOS and DOS set up, the profile's text mode set.
    explicit Machine(const Profile& profile, Nanoseconds runTimeLimit = DefaultRunTimeLimit);

    VideoBios& videoBios() { return videoBios_; }
    VesaBios& vesaBios() { return vesaBios_; }
    Bios& bios() { return bios_; }
    Dos& dos() { return dos_; }

private:
    VideoBios videoBios_;
    VesaBios vesaBios_;
    Bios bios_;
    Dos dos_;
};

}  // namespace pc
