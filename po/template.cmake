# cmake -DXGETTEXT=... -DVERSION=... -DOUT=zoq.pot -DSOURCES="a.cpp;b.cpp" -P template.cmake
# Every string the program prints, with the escape character spelled \x1b
# as the catalogues write it.
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword= --keyword=printf:1
          --flag=printf:1:c-format --package-name=zoq --package-version=${VERSION}
          --no-location -o ${OUT} ${SOURCES}
  RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "xgettext failed")
endif()
file(READ ${OUT} text)
string(ASCII 27 esc)
string(REPLACE "${esc}" "\\x1b" text "${text}")
file(WRITE ${OUT} "${text}")
