# Stages, strips and packs the Windows files (cmake/WindowsPackage.cmake):
#   cmake -DSOURCE= -DOUT= -DNAME= -DARCH= -DVERSION= -DVIVERSION= -DFILES=
#         -DICON= -DOBJCOPY= -DMAKENSIS= -DWIXL= -DMSIBUILD= -P WindowsStage.cmake
# FILES: the programs and DLLs, separated by "|".
# The zip's entries carry one fixed time, so the same files give the same zip.
set(stage ${OUT}/stage/${NAME})
set(symbols ${OUT}/symbols)
file(REMOVE_RECURSE ${OUT}/stage)
file(MAKE_DIRECTORY ${stage} ${symbols})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}:\n${output}")
  endif()
endfunction()

# Stripped, with the symbols in symbols/ and a link to them in the file.
string(REPLACE "|" ";" FILES "${FILES}")
foreach(file ${FILES})
  get_filename_component(name ${file} NAME)
  if(name STREQUAL "QLAN.dll")
    set(name QLAN.DLL)
  endif()
  run(${OBJCOPY} --only-keep-debug ${file} ${symbols}/${name}.debug)
  run(${OBJCOPY} --strip-all --add-gnu-debuglink=${symbols}/${name}.debug ${file} ${stage}/${name})
endforeach()

# Texts with Windows line ends; BOM: a UTF-8 byte order mark first, which
# older Notepad needs to read UTF-8 as such.
function(windows_text from to)
  file(READ ${from} text)
  string(REGEX REPLACE "\r?\n" "\r\n" text "${text}")
  if(ARGV2 STREQUAL "BOM")
    string(ASCII 239 187 191 bom)
    set(text "${bom}${text}")
  endif()
  file(WRITE ${to} "${text}")
endfunction()
windows_text(${SOURCE}/packaging/windows/README.txt ${stage}/README.txt BOM)
windows_text(${SOURCE}/packaging/wireshark/kx4860.lua ${stage}/kx4860.lua)

# The licence: the copyright and licence of the Debian copyright file.
file(STRINGS ${SOURCE}/packaging/copyright.in lines)
set(licence "W_KX4860 ${VERSION}\n\n")
set(in_licence FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^Copyright: (.*)")
    string(APPEND licence "Copyright ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^License: ")
    set(in_licence TRUE)
  elseif(in_licence AND line MATCHES "^ \\.$")
    string(APPEND licence "\n")
  elseif(in_licence AND line MATCHES "^ (.*)")
    string(APPEND licence "${CMAKE_MATCH_1}\n")
  else()
    set(in_licence FALSE)
  endif()
endforeach()
file(WRITE ${OUT}/stage/LICENSE.txt "${licence}")
windows_text(${OUT}/stage/LICENSE.txt ${stage}/LICENSE.txt)
file(REMOVE ${OUT}/stage/LICENSE.txt)

file(REMOVE ${OUT}/${NAME}.zip)
file(GLOB staged RELATIVE ${OUT}/stage ${stage}/*)
list(SORT staged)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT}/${NAME}.zip --format=zip --mtime=2026-01-01 ${staged}
  WORKING_DIRECTORY ${OUT}/stage RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write ${OUT}/${NAME}.zip")
endif()

file(TO_NATIVE_PATH ${stage} native_stage)
run(${MAKENSIS} -V2 -WX -DVERSION=${VERSION} -DVIVERSION=${VIVERSION} -DARCH=${ARCH} -DSTAGE=${stage}
    -DICON=${ICON} -DOUTFILE=${OUT}/${NAME}-setup.exe ${SOURCE}/packaging/windows/installer.nsi)

# The Windows Installer package, from the same files.
run(${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DSTAGE=${stage} -DARCH=${ARCH} -DVERSION=${VERSION} -DICON=${ICON}
    -DOUTFILE=${OUT}/${NAME}.msi -DWIXL=${WIXL} -DMSIBUILD=${MSIBUILD} -P ${SOURCE}/cmake/WindowsMsi.cmake)
