# Installs the build into a staging folder and checks what lands where:
# the program, the desktop entry naming it, the icon, and the udev rule
# for the tool's USB devices with its narrow match.
#   cmake -DBUILD=<build dir> -DSTAGE=<empty folder> -DPREFIX=<prefix> -P CheckInstall.cmake
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE}
                        ${CMAKE_COMMAND} --install "${BUILD}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

function(expect_file path)
  if(NOT EXISTS "${STAGE}${path}")
    file(GLOB_RECURSE all RELATIVE "${STAGE}" "${STAGE}/*")
    message(FATAL_ERROR "not installed: ${path}\ninstalled: ${all}")
  endif()
endfunction()

expect_file("${PREFIX}/bin/kolvexer")
expect_file("${PREFIX}/share/applications/kolvexer.desktop")
expect_file("${PREFIX}/share/icons/hicolor/scalable/apps/kolvexer.svg")
if(PREFIX STREQUAL "/usr")
  set(rules "${PREFIX}/lib/udev/rules.d/60-kolvexer.rules")
else()
  set(rules "/etc/udev/rules.d/60-kolvexer.rules")
endif()
expect_file("${rules}")

file(STRINGS "${STAGE}${PREFIX}/share/applications/kolvexer.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=kolvexer %f" "Icon=kolvexer")
  list(FIND entry "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks \"${line}\"")
  endif()
endforeach()

file(STRINGS "${STAGE}${rules}" rule REGEX "^[^#]")
list(LENGTH rule count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the udev rule file should hold one rule, holds ${count}")
endif()
foreach(part [[SUBSYSTEM=="usb"]] [[ATTR{idVendor}=="0403"]] [[ATTR{idProduct}=="6001|6010|6011|6014|6015"]]
        [[ATTR{product}=="VRK 2DNSGyro*|VRK Wireline Interface*"]] [[GROUP="dialout"]] [[MODE="0660"]])
  string(FIND "${rule}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "udev rule lacks ${part}: ${rule}")
  endif()
endforeach()
message(STATUS "install layout ok under ${STAGE}")
