// What the programs here write, in order, byte for byte in code page 437:
// typed from their descriptions, not taken from their sources.
#pragma once
#include <string>
#include <string_view>

namespace dosprograms {

inline constexpr int HelloReturnCode = 42;

struct HandleWrite {
    int handle;  // 1 standard output, 2 standard error
    std::string_view bytes;
};

inline constexpr HandleWrite HelloWrites[] = {
    // 09h: a box of double lines around " hello "
    {1, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
        "\xBA hello \xBA\r\n"
        "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n"},
    // 40h to handle 1: "café über"
    {1, "caf\x82 \x81" "ber 40h\r\n"},
    // 40h to handle 2
    {2, "to standard error\r\n"},
    // 02h, one character at a time: the shades and the full block
    {1, "02h \xB0\xB1\xB2\xDB\r\n"},
    // 06h: the corners and the line of a single box
    {1, "06h \xDA\xC4\xBF\xC0\xD9\r\n"},
    // 09h from the block that 48h gave
    {1, "from the block of 48h\r\n"},
};

// Everything hello writes, standard error included when `withStandardError`.
inline std::string helloOutput(bool withStandardError) {
    std::string out;
    for (const HandleWrite& w : HelloWrites)
        if (w.handle == 1 || withStandardError) out += w.bytes;
    return out;
}

// int20_exit.exe: one line through 09h, then INT 20h, which returns 0.
inline constexpr std::string_view Int20Output = "ending through INT 20h\r\n";

}  // namespace dosprograms
