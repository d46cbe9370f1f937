# Everything that differs between the platforms, in one place.
#
#   quorvel_platform          the small library of platform files (src/platform)
#   quorvel_platform_desktop  what the windows alone need of the system: asking
#                             the desktop's file manager to show a file (D-Bus),
#                             opening a file with its default program,
#                             the channel to the program already running
#                             (a local socket, or a named pipe on Windows),
#                             and Quorvel in Explorer's menus (Windows)
#   Boost::json               the JSON parser: the compiled library on Linux,
#                             header-only (one source file) on Windows
#   quorvel_gui_program(T)    a windowed program (no console on Windows)
#   quorvel_console_program(T) a console program
#   quorvel_windows_resources(T DESCRIPTION) a shipped program's icon, manifest
#                             and version block on Windows; nothing elsewhere
#   quorvel_native_path(VAR P) P as the built programs see it (Z:/... under Wine)

if(WIN32)
  # Boost.JSON header-only, from the headers of the Linux package: they are
  # plain C++ and serve any compiler. Only boost/ is exposed, not the rest of
  # the host's include folder.
  set(BOOST_HEADERS_DIR "/usr/include/boost" CACHE PATH "The folder boost/ of Boost's headers")
  set(boost_include "${CMAKE_BINARY_DIR}/boost-headers")
  file(MAKE_DIRECTORY "${boost_include}")
  if(NOT EXISTS "${boost_include}/boost")
    file(CREATE_LINK "${BOOST_HEADERS_DIR}" "${boost_include}/boost" SYMBOLIC)
  endif()
  add_library(boost_json_header_only STATIC src/platform/boostjson_src.cpp)
  target_include_directories(boost_json_header_only SYSTEM PUBLIC "${boost_include}")
  # Windows 7 and later; Boost.JSON's headers ask for the version.
  target_compile_definitions(boost_json_header_only PUBLIC _WIN32_WINNT=0x0601)
  add_library(Boost::json ALIAS boost_json_header_only)
else()
  find_package(boost_json 1.81 REQUIRED CONFIG)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(platform_sources src/platform/bigblocks_linux.cpp src/platform/filemapping_linux.cpp)
else()
  set(platform_sources src/platform/bigblocks_default.cpp src/platform/filemapping_default.cpp)
endif()
if(WIN32)
  list(APPEND platform_sources src/platform/console_windows.cpp src/platform/atomicwrite_windows.cpp
    src/platform/folderentries_default.cpp src/platform/filelock_windows.cpp
    src/platform/systemreason_windows.cpp src/platform/filestamp_windows.cpp)
else()
  list(APPEND platform_sources src/platform/console_posix.cpp src/platform/atomicwrite_posix.cpp
    src/platform/folderentries_posix.cpp src/platform/filelock_posix.cpp
    src/platform/filestamp_posix.cpp)
endif()
list(APPEND platform_sources src/platform/filledinmemory.cpp)
find_package(Threads REQUIRED)
add_library(quorvel_platform STATIC ${platform_sources})
target_include_directories(quorvel_platform PUBLIC src/platform)
target_link_libraries(quorvel_platform PUBLIC Boost::json Qt5::Core Threads::Threads quorvel_common)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_package(Qt5 5.15 REQUIRED COMPONENTS DBus Network)
  add_library(quorvel_platform_desktop STATIC src/platform/showitem_dbus.cpp
    src/platform/instancechannel_local.cpp)
  target_link_libraries(quorvel_platform_desktop PUBLIC Qt5::DBus PRIVATE Qt5::Network)
elseif(WIN32)
  # The static Qt here has no network module: the channel is a named pipe.
  add_library(quorvel_platform_desktop STATIC src/platform/showitem_default.cpp
    src/platform/instancechannel_windows.cpp)
else()
  find_package(Qt5 5.15 REQUIRED COMPONENTS Network)
  add_library(quorvel_platform_desktop STATIC src/platform/showitem_default.cpp
    src/platform/instancechannel_local.cpp)
  target_link_libraries(quorvel_platform_desktop PRIVATE Qt5::Network)
endif()
target_sources(quorvel_platform_desktop PRIVATE src/platform/singleinstance.cpp)
# A file opened with the program the desktop gives its kind.
if(WIN32)
  target_sources(quorvel_platform_desktop PRIVATE src/platform/openfile_windows.cpp)
  target_link_libraries(quorvel_platform_desktop PRIVATE quorvel_platform shell32)
else()
  target_sources(quorvel_platform_desktop PRIVATE src/platform/openfile_posix.cpp)
endif()
set_target_properties(quorvel_platform_desktop PROPERTIES AUTOMOC ON)
# Quorvel on Explorer's right-click menu and in "Send to"; nothing elsewhere.
target_sources(quorvel_platform_desktop PRIVATE src/platform/shellintegration.cpp)
if(WIN32)
  target_sources(quorvel_platform_desktop PRIVATE src/platform/shellintegration_windows.cpp)
  # The registry, the known folders and the shell's link object.
  target_link_libraries(quorvel_platform_desktop PRIVATE quorvel_platform ole32 uuid shell32)
else()
  target_sources(quorvel_platform_desktop PRIVATE src/platform/shellintegration_default.cpp)
endif()
target_include_directories(quorvel_platform_desktop PUBLIC src/platform)
target_link_libraries(quorvel_platform_desktop PUBLIC Qt5::Core PRIVATE quorvel_platform)

if(WIN32 AND MINGW)
  # One self-contained .exe: no libstdc++, libgcc or winpthread DLLs to ship.
  add_link_options(-static)
endif()

# Qt built static links its plugins into each program. Every program gets the
# offscreen platform too, so that tests run it without a display.
function(quorvel_static_qt_plugins target)
  get_target_property(qt_kind Qt5::Core TYPE)
  if(qt_kind STREQUAL "STATIC_LIBRARY")
    set_property(TARGET ${target} PROPERTY QT_PLUGINS Qt5::QOffscreenIntegrationPlugin)
    # Image formats that nothing here reads, and the second Windows platform.
    set_property(TARGET ${target} PROPERTY QT_NO_PLUGINS Qt5::QGifPlugin Qt5::QJpegPlugin
      Qt5::QMinimalIntegrationPlugin Qt5::QWindowsDirect2DIntegrationPlugin)
  endif()
endfunction()

function(quorvel_gui_program target)
  if(WIN32)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
  quorvel_static_qt_plugins(${target})
endfunction()

function(quorvel_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(QUORVEL_PROGRAM ${target})
  set(QUORVEL_DESCRIPTION "${description}")
  set(QUORVEL_ICON "${CMAKE_SOURCE_DIR}/Qss/icon/tag.ico")
  set(QUORVEL_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
  configure_file(${CMAKE_SOURCE_DIR}/src/platform/quorvel.manifest.in ${QUORVEL_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/src/platform/quorvel.rc.in
    ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  # windres does not see the manifest as a dependency of the resource script.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${QUORVEL_MANIFEST};${QUORVEL_ICON}")
endfunction()

function(quorvel_console_program target)
  quorvel_static_qt_plugins(${target})
endfunction()

function(quorvel_native_path var path)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    # Wine's drive Z: is the Unix root; Qt takes '/' on Windows too.
    set(path "Z:${path}")
  endif()
  set(${var} "${path}" PARENT_SCOPE)
endfunction()
