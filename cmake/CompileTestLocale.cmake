# cmake -DDIR=<folder> -DSTAMP=<file> -P CompileTestLocale.cmake
# Compiles the German locale (decimal comma) that the calibration tests switch
# to into DIR/de_DE.UTF-8, once per build tree. Never fails the build: when the
# locale cannot be made, DIR/why.txt says why and the test that needs it is
# skipped with that text.
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
find_program(KV_LOCALEDEF localedef)
if(NOT KV_LOCALEDEF)
  file(WRITE "${DIR}/why.txt" "localedef is not installed")
elseif(NOT EXISTS /usr/share/i18n/locales/de_DE)
  file(WRITE "${DIR}/why.txt" "the de_DE locale source (/usr/share/i18n/locales/de_DE) is not installed")
else()
  execute_process(COMMAND "${KV_LOCALEDEF}" -i de_DE -f UTF-8 "${DIR}/de_DE.UTF-8"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 300)
  if(NOT result STREQUAL "0")
    file(WRITE "${DIR}/why.txt" "localedef -i de_DE -f UTF-8 failed (${result}): ${output}")
  endif()
endif()
file(TOUCH "${STAMP}")
