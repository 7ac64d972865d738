# Game sources name their headers by file name alone: a path that climbs out
# of a folder ("../host/...") or starts at the root would go around the wall.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/shell/* ${SOURCE_DIR}/devices/* ${SOURCE_DIR}/quiz/*
     ${SOURCE_DIR}/play/* ${SOURCE_DIR}/game1p/* ${SOURCE_DIR}/game2p/*
     ${SOURCE_DIR}/graphics/* ${SOURCE_DIR}/pc98/api/*)
set(bad "")
foreach(f ${sources})
  file(STRINGS ${SOURCE_DIR}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*[/\\\\]")
  foreach(line ${lines})
    list(APPEND bad "${f}: ${line}")
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n" text)
  message(FATAL_ERROR "game code includes by path:\n${text}")
endif()
