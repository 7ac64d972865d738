# emcmake: the machine and the program compiled to WebAssembly, for the page
# (src/host/web) and for Node (the headless host, to compare with the native
# build). The program's exit is a C++ exception, so exceptions stay on at
# compile and link time.
set(ZOQ_SDL OFF)
set(ZOQ_TESTS OFF)
set(ZOQ_BENCH OFF)
set(ZOQ_FUZZ OFF)
set(ZOQ_SANITIZE OFF)
# Never installed: the Node build finds its data in this checkout, the page
# brings its own.
set(ZOQ_DATA_INSTALL_DIR "${PROJECT_SOURCE_DIR}/assets")
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

find_program(ZOQ_NODE node REQUIRED)

# emcc's JS optimizer needs Debian's node modules (acorn) at every link.
set(ZOQ_NODE_MODULES /usr/share/nodejs CACHE PATH "Where Node finds emcc's modules")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${ZOQ_NODE_MODULES})

# Build steps compiled here run under Node; emcmake's emulator adds a flag
# that today's Node refuses.
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZOQ_NODE})

# The page's download is most of its start: small code over fast code (the
# machine runs far ahead of the wall clock either way). emcc's -Os alone
# also turns clang's inlining off, even of the standard library's one-line
# members, which makes the code bigger and slower; it stays on.
set(CMAKE_CXX_FLAGS_RELEASE "-Os -sINLINING_LIMIT=0 -DNDEBUG")
add_link_options($<$<CONFIG:Release>:-Os> $<$<CONFIG:Release>:-sINLINING_LIMIT=0>)
