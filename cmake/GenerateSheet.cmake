# Writes the style sheet of one skin: the template with each @name@ replaced by
# that skin's column of the palette table. Run at build time, as
#
#   cmake -DSKIN=dark -DTEMPLATE=sheet.qss.in -DPALETTES=palettes.cmake
#         -DOUTPUT=dark.qss -P GenerateSheet.cmake
#
# A placeholder without a row, or a row that no placeholder uses, stops the
# build: configure would otherwise leave an empty value in the sheet.
cmake_minimum_required(VERSION 3.16)

foreach(argument SKIN TEMPLATE PALETTES OUTPUT)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "GenerateSheet.cmake: -D${argument}=... is missing")
  endif()
endforeach()
# The columns of the palette table, in order.
set(skins white dark graydark)
list(FIND skins "${SKIN}" column)
if(column EQUAL -1)
  message(FATAL_ERROR "GenerateSheet.cmake: no skin \"${SKIN}\" (white, dark or graydark)")
endif()
math(EXPR value_argument "${column} + 1")

set(row_names)
function(skin_value name)
  if(NOT ARGC EQUAL 4)
    message(FATAL_ERROR "${PALETTES}: skin_value(${name} ...) wants one value per skin")
  endif()
  if(name IN_LIST row_names)
    message(FATAL_ERROR "${PALETTES}: ${name} has two rows")
  endif()
  set(${name} "${ARGV${value_argument}}" PARENT_SCOPE)
  set(row_names ${row_names} ${name} PARENT_SCOPE)
endfunction()
include("${PALETTES}")

file(READ "${TEMPLATE}" template)
string(REGEX MATCHALL "@[A-Za-z0-9_]+@" placeholders "${template}")
string(REPLACE "@" "" placeholders "${placeholders}")
list(REMOVE_DUPLICATES placeholders)
foreach(name IN LISTS placeholders)
  if(NOT name IN_LIST row_names)
    message(FATAL_ERROR "${TEMPLATE}: @${name}@ has no row in ${PALETTES}")
  endif()
endforeach()
foreach(name IN LISTS row_names)
  if(NOT name IN_LIST placeholders)
    message(FATAL_ERROR "${PALETTES}: ${name} is used nowhere in ${TEMPLATE}")
  endif()
endforeach()

string(CONFIGURE "${template}" sheet @ONLY)
file(WRITE "${OUTPUT}" "${sheet}")
