# The style sheet generator on small templates: what it writes for each skin,
# and the mistakes in a template or palette table that stop it.
#   cmake -DGENERATOR=.../GenerateSheet.cmake -DWORK_DIR=... -P sheet_generation.cmake
cmake_minimum_required(VERSION 3.16)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures 0)

# Runs the generator for `skin` on the given template and palette table; sets
# `result`, `output` (the sheet written, or <none>) and `error` (its messages).
function(generate skin template_text palette_text)
  file(WRITE "${WORK_DIR}/sheet.qss.in" "${template_text}")
  file(WRITE "${WORK_DIR}/palettes.cmake" "${palette_text}")
  file(REMOVE "${WORK_DIR}/out.qss")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSKIN=${skin}
      -DTEMPLATE=${WORK_DIR}/sheet.qss.in -DPALETTES=${WORK_DIR}/palettes.cmake
      -DOUTPUT=${WORK_DIR}/out.qss -P "${GENERATOR}"
    RESULT_VARIABLE code ERROR_VARIABLE messages OUTPUT_QUIET)
  set(written "<none>")
  if(EXISTS "${WORK_DIR}/out.qss")
    file(READ "${WORK_DIR}/out.qss" written)
  endif()
  set(result "${code}" PARENT_SCOPE)
  set(output "${written}" PARENT_SCOPE)
  # CMake wraps its messages at some width: one space between words here.
  string(REGEX REPLACE "[ \n]+" " " messages "${messages}")
  set(error "${messages}" PARENT_SCOPE)
endfunction()

function(fail what)
  message(SEND_ERROR "${what}")
  math(EXPR count "${failures} + 1")
  set(failures ${count} PARENT_SCOPE)
endfunction()

set(palette [=[
skin_value(text "#111111" "#EEEEEE" "#DDDDDD")
skin_value(title "light" "dark" "gray\n * two lines")
]=])
set(template "/* @title@ */\nQWidget {\n    color: @text@;\n}\nQLabel { color: @text@; }\n")

# Each column fills every place of its names; nothing else changes.
function(expect_sheet skin expected)
  generate(${skin} "${template}" "${palette}")
  if(NOT result EQUAL 0 OR NOT output STREQUAL expected)
    fail("${skin}: exit ${result}, wrote [${output}], wanted [${expected}] ${error}")
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()
expect_sheet(white "/* light */\nQWidget {\n    color: #111111;\n}\nQLabel { color: #111111; }\n")
expect_sheet(dark "/* dark */\nQWidget {\n    color: #EEEEEE;\n}\nQLabel { color: #EEEEEE; }\n")
expect_sheet(graydark
  "/* gray\n * two lines */\nQWidget {\n    color: #DDDDDD;\n}\nQLabel { color: #DDDDDD; }\n")

# Each mistake stops the generator with its own message, and nothing is written.
function(expect_refusal what skin bad_template bad_palette wanted)
  generate(${skin} "${bad_template}" "${bad_palette}")
  if(result EQUAL 0 OR NOT output STREQUAL "<none>" OR NOT error MATCHES "${wanted}")
    fail("${what}: exit ${result}, wrote [${output}], said: ${error}")
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()
expect_refusal("a placeholder without a row" dark
  "/* @title@ */ a { color: @text@; b: @shade@; }" "${palette}" "@shade@ has no row")
expect_refusal("a row used nowhere" dark "/* @title@ */" "${palette}" "text is used nowhere")
expect_refusal("a row short of a value" dark
  "@text@" "skin_value(text \"#1\" \"#2\")" "wants one value per skin")
expect_refusal("a row with a value too many" white
  "@text@" "skin_value(text \"#1\" \"#2\" \"#3\" \"#4\")" "wants one value per skin")
expect_refusal("a row given twice" graydark
  "@text@" "skin_value(text \"#1\" \"#2\" \"#3\")\nskin_value(text \"#1\" \"#2\" \"#3\")"
  "text has two rows")
expect_refusal("an unknown skin" blue "${template}" "${palette}" "no skin \"blue\"")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
