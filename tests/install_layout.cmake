# `cmake --install` into an empty folder: the programs and Qss/ side by side,
# and (where the programs run here) the command line tool finding its
# data.json beside itself there.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DEXE_SUFFIX=... -DRUN_PROGRAMS=ON|OFF -P install_layout.cmake
cmake_minimum_required(VERSION 3.16)

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/Quorvel")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}): ${error}")
endif()

file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
list(SORT installed)
set(expected Qss/icon/tag.ico Qss/qss.css quorvel${EXE_SUFFIX} quorvel-cli${EXE_SUFFIX})
list(SORT expected) # "quorvel-cli.exe" sorts before "quorvel.exe"
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}\nwanted: ${expected}")
endif()
# The default sheet as the build deployed it, not its template.
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
  "${BUILD_DIR}/Qss/qss.css" "${prefix}/Qss/qss.css" RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "the installed Qss/qss.css is not the deployed one")
endif()

if(RUN_PROGRAMS)
  # Started from another folder, without --data.
  file(MAKE_DIRECTORY "${WORK_DIR}/elsewhere")
  foreach(command "add-tag;trip" "tags")
    execute_process(COMMAND "${prefix}/quorvel-cli${EXE_SUFFIX}" ${command}
      WORKING_DIRECTORY "${WORK_DIR}/elsewhere"
      RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "quorvel-cli ${command}: exit ${result}: ${error}")
    endif()
  endforeach()
  if(NOT output STREQUAL "trip\n" OR NOT EXISTS "${prefix}/data.json")
    message(FATAL_ERROR "quorvel-cli tags printed [${output}]; data.json beside it: "
      "${prefix}/data.json")
  endif()
endif()
