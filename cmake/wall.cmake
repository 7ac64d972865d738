# The game's wall: of the compiler's own headers, the program may include
# these and no other. This is the one list (the docs point here).
set(ZOQ_WALL_ALLOWED cstdint cstddef cstring cstdarg)

# What to use instead, for the headers people reach for: each line the
# names, then the advice. These are refused even where this compiler has no
# such header (SDL.h is on the window host's include path, not the compiler's).
set(ZOQ_WALL_ADVICE
  "cstdio stdio.h iostream istream ostream fstream sstream iomanip streambuf format"
  "use pc::printf / pc::fopen from platform.h"
  "ctime time.h chrono sys/time.h" "use pc::time from platform.h, the DOS time of day"
  "cstdlib stdlib.h random" "use pc::rand, pc::srand and pc::exit from platform.h"
  "vector list deque forward_list map set unordered_map unordered_set queue stack string new memory memory_resource malloc.h"
  "no allocation in the program: fixed arrays of module-level state"
  "thread mutex shared_mutex atomic condition_variable future pthread.h"
  "one DOS program, one thread: it polls the machine through platform.h"
  "unistd.h fcntl.h sys/stat.h sys/types.h sys/uio.h dirent.h"
  "files through pc::fopen or pc::dos_open from platform.h"
  "cinttypes inttypes.h" "the widths are in <cstdint>"
  "SDL.h SDL2/SDL.h png.h zlib.h" "the hosts' libraries stay in src/host")
list(TRANSFORM ZOQ_WALL_ALLOWED REPLACE "(.+)" "<\\1>" OUTPUT_VARIABLE allowed)
list(JOIN allowed " " allowed)
set(wall_default_advice "the program includes its own folders, platform.h, ${allowed} (cmake/wall.cmake)")

# Every file under the compiler's include folders becomes a header of that
# name that stops the compile, on the game libraries' include path after
# their own folders and before the compiler's. The allowed headers open the
# wall (a macro) for what they include themselves; GCC includes
# stdc-predef.h into every file, so it passes. The macro is no lock: the
# wall stops a reach for the wrong header, not a game file that means to
# get round it.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -x c++ -E -v /dev/null
                OUTPUT_QUIET ERROR_VARIABLE verbose RESULT_VARIABLE status)
string(REGEX MATCH "#include <\\.\\.\\.> search starts here:\n(.*)\nEnd of search list" _ "${verbose}")
string(REGEX MATCHALL "[^\n ]+" roots "${CMAKE_MATCH_1}")
if(NOT status EQUAL 0 OR NOT roots)
  message(FATAL_ERROR "cmake/wall.cmake: no include folders from ${CMAKE_CXX_COMPILER} -E -v")
endif()
set(wall_names "")
foreach(root ${roots})
  file(REAL_PATH ${root} root)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
  list(APPEND wall_names ${found})
endforeach()
set(advice_table ${ZOQ_WALL_ADVICE})
while(advice_table)
  list(POP_FRONT advice_table names advice)
  string(REPLACE " " ";" names "${names}")
  list(APPEND wall_names ${names})
  foreach(header ${names})
    string(MAKE_C_IDENTIFIER "${header}" id)
    set(wall_advice_${id} "${advice}")
  endforeach()
endwhile()
list(FILTER wall_names INCLUDE REGEX "^[A-Za-z0-9_+./-]+$")
list(REMOVE_DUPLICATES wall_names)
list(REMOVE_ITEM wall_names stdc-predef.h ${ZOQ_WALL_ALLOWED})

# Written afresh only when this file or the names change: the game's objects
# depend on them.
set(ZOQ_WALL_DIR ${CMAKE_BINARY_DIR}/wall)
file(SHA256 ${CMAKE_CURRENT_LIST_FILE} wall_digest)
string(SHA256 wall_digest "${wall_digest}${wall_names}")
set(wall_written "")
if(EXISTS ${ZOQ_WALL_DIR}/.digest)
  file(READ ${ZOQ_WALL_DIR}/.digest wall_written)
endif()
if(NOT wall_written STREQUAL wall_digest)
  file(REMOVE_RECURSE ${ZOQ_WALL_DIR})
  foreach(header ${wall_names})
    string(MAKE_C_IDENTIFIER "${header}" id)
    if(DEFINED wall_advice_${id})
      set(advice "${wall_advice_${id}}")
    else()
      set(advice "${wall_default_advice}")
    endif()
    file(WRITE ${ZOQ_WALL_DIR}/${header} "#ifdef ZOQ_WALL_OPEN\n#include_next <${header}>\n#else\n"
         "#error \"<${header}> is outside the game's wall: ${advice}\"\n#endif\n")
  endforeach()
  foreach(header ${ZOQ_WALL_ALLOWED})
    file(WRITE ${ZOQ_WALL_DIR}/${header} "#ifdef ZOQ_WALL_OPEN\n#include_next <${header}>\n#else\n"
         "#define ZOQ_WALL_OPEN\n#include_next <${header}>\n#undef ZOQ_WALL_OPEN\n#endif\n")
  endforeach()
  file(WRITE ${ZOQ_WALL_DIR}/.digest "${wall_digest}")
endif()

# A library of the program itself: its folder and the platform's door on the
# include path, then the wall, nothing else. The game's folders, for the
# checks that read them: the global property ZOQ_GAME_FOLDERS.
function(zoq_game_library name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;DEPENDS")
  list(TRANSFORM arg_SOURCES PREPEND ${folder}/)
  add_library(${name} STATIC ${arg_SOURCES})
  zoq_behind_wall(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  target_link_libraries(${name} PUBLIC pc98_api ${arg_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY ZOQ_GAME_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
endfunction()

# A system folder, so that it comes after the target's own (-isystem) and
# its #include_next draws no pedantic warning.
function(zoq_behind_wall target)
  target_include_directories(${target} SYSTEM PRIVATE ${ZOQ_WALL_DIR})
endfunction()
