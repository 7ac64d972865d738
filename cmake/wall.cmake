# The game's wall: headers the program must not reach. Each name becomes a
# header that stops the compile, found before the system's own because the
# game libraries put this folder first on their include path. What the game
# may include besides its own folders and the platform's is <cstdint>,
# <cstddef>, <cstring> and <cstdarg>.
set(ZOQ_WALL_HEADERS
  # the host C and C++ libraries' I/O, clock, randomness and threads
  cstdio stdio.h cstdlib stdlib.h ctime time.h cinttypes inttypes.h cerrno errno.h
  csignal signal.h csetjmp setjmp.h
  iostream istream ostream fstream sstream filesystem chrono thread mutex random
  # POSIX
  unistd.h fcntl.h dirent.h dlfcn.h poll.h pthread.h termios.h
  sys/types.h sys/stat.h sys/uio.h sys/time.h sys/mman.h sys/socket.h sys/wait.h
  sys/ioctl.h sys/select.h
  # the hosts' libraries
  SDL.h SDL2/SDL.h png.h zlib.h)

set(ZOQ_WALL_DIR ${CMAKE_BINARY_DIR}/wall)
foreach(header ${ZOQ_WALL_HEADERS})
  file(CONFIGURE OUTPUT ${ZOQ_WALL_DIR}/${header}
       CONTENT "#error \"<${header}> is outside the game's wall: the program reaches the machine through platform.h\"\n")
endforeach()

# A library of the program itself: its folder and the platform's door on the
# include path, the wall before everything, nothing else.
function(zoq_game_library name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;DEPENDS")
  list(TRANSFORM arg_SOURCES PREPEND ${folder}/)
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} BEFORE PRIVATE ${ZOQ_WALL_DIR})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  target_link_libraries(${name} PUBLIC pc98_api ${arg_DEPENDS})
endfunction()
