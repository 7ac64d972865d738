// Where the game puts a question, its choices and the players' panels on
// the text screen, as JSON for the page, which reads its companion text
// view off the text mirror through it and nothing else.
#pragma once
#include <string>

namespace host {

std::string screen_table_json();

} // namespace host
