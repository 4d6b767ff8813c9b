#pragma once

#include <link.h>

#include <cstddef>

namespace qiv::WebEngineBuildNote {

// The build mark both the program and its web engine module carry (a digest
// of what the module binds to on both sides, made by
// cmake/QivWebEngineBuild.cmake): the program loads only a module of its own
// build. The module holds it as an ELF note of its own, which the program
// reads from the file before it loads it (WebEngineModuleFile::buildMark), and
// exports the note by `symbolName`, which the program reads again once loaded.
inline constexpr const char* symbolName = "qiv_web_engine_build";
inline constexpr const char* owner = "Qiv";
inline constexpr unsigned type = 0x51495642;  // "QIVB"
inline constexpr std::size_t markLength = 32;

struct Note {
    ElfW(Nhdr) header;
    char owner[4];
    // The mark and its terminating zero, padded to the note's alignment.
    char mark[(markLength + 1 + 3) / 4 * 4];
};

template <std::size_t Size>
constexpr Note make(const char (&mark)[Size]) {
    static_assert(Size == markLength + 1, "a build mark is 32 characters");
    Note note{{4, Size, type}, {'Q', 'i', 'v', 0}, {}};
    for (std::size_t index = 0; index < Size; ++index) note.mark[index] = mark[index];
    return note;
}

}  // namespace qiv::WebEngineBuildNote
