# cmake -DXGETTEXT=... -DVERSION=... -DOUT=zoq.pot -DSOURCES="a.cpp;b.cpp" -P template.cmake
# Every string the program prints, with the escape character spelled \x1b
# as the catalogues write it. The formats that hold the play screen's layout
# reach printf through layout::placed().
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword= --keyword=printf:1
          --keyword=placed:1 --flag=printf:1:c-format --flag=placed:1:c-format
          --package-name=zoq --package-version=${VERSION}
          --no-location -o ${OUT} ${SOURCES}
  RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "xgettext failed")
endif()
file(READ ${OUT} text)
string(ASCII 27 esc)
string(REPLACE "${esc}" "\\x1b" text "${text}")
file(WRITE ${OUT} "${text}")
