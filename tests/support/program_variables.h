// Every module-level variable of the program, by name: zoq_main sets each
// as DOS would load it, and the tests dirty them all first to see it do so.
#pragma once
#include <cstddef>
#include <cstring>
#include <vector>

#include "game1p.h"
#include "game2p.h"
#include "graphics.h"
#include "keys.h"
#include "questions.h"
#include "shell.h"

namespace support {

struct ProgramVariable {
    const char* name;
    void* at;
    size_t bytes;
};

template <typename T> ProgramVariable variable(const char* name, T& v) {
    return {name, &v, sizeof v};
}

inline std::vector<ProgramVariable> program_variables() {
    return {
        variable("question_total", question_total),
        variable("questions_per_game", questions_per_game),
        variable("menu_cursor", menu_cursor),
        variable("menu_choice", menu_choice),
        variable("keyboard_prepared", keyboard_prepared),
        variable("saved_bios_flag", saved_bios_flag),
        variable("reader", reader),
        variable("picture_palette", picture_palette),
        variable("sprite_table", sprite_table),
        variable("cell_grid", cell_grid),
        variable("one_player::asked_count", one_player::asked_count),
        variable("one_player::correct_count", one_player::correct_count),
        variable("one_player::score", one_player::score),
        variable("one_player::hp", one_player::hp),
        variable("one_player::correct_line", one_player::correct_line),
        variable("one_player::answer_code", one_player::answer_code),
        variable("one_player::elapsed", one_player::elapsed),
        variable("one_player::clock_seconds", one_player::clock_seconds),
        variable("two_player::asked_count", two_player::asked_count),
        variable("two_player::player1", two_player::player1),
        variable("two_player::player2", two_player::player2),
        variable("two_player::correct_line", two_player::correct_line),
        variable("two_player::answer_code", two_player::answer_code),
        variable("two_player::elapsed", two_player::elapsed),
    };
}

// Every byte of every one, to a value no fresh start has.
inline void dirty_program_variables() {
    for (const ProgramVariable& v : program_variables()) std::memset(v.at, 0x5A, v.bytes);
}

} // namespace support
