# Checks a Windows binary built here:
#   cmake -DFILE=x.dll -DOBJDUMP=... -DNM=... [-DEXPORTS=Name@N;...] -P CheckPe.cmake
# - It imports system DLLs only: the compiler's runtime is linked in
#   statically, so nothing like libstdc++-6.dll has to travel with it.
# - With EXPORTS, it exports exactly those names, undecorated (the @N is not
#   part of the name).
# - On 32-bit, each Name@N must be a __stdcall function with N bytes of
#   arguments. The export table does not record a calling convention, and a
#   `ret N` search cannot tell a __stdcall function without arguments from a
#   cdecl one; but the compiler names a __stdcall function _Name@N (a cdecl
#   one _Name), and the linker keeps that symbol in the binary's symbol table:
#   the exported address has to carry the symbol _Name@N. So this needs the
#   unstripped binary, which every build type here leaves.
cmake_minimum_required(VERSION 3.25)

foreach(var FILE OBJDUMP NM)
  if(NOT ${var})
    message(FATAL_ERROR "CheckPe.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${FILE} failed")
endif()
string(REPLACE "\n" ";" lines "${headers}")

set(problems)

# Imports. The CRT is msvcrt.dll or, for a UCRT toolchain, ucrtbase.dll and
# the api-ms-win-crt-* sets.
set(system_dll [[^(kernel32|user32|gdi32|ws2_32|mswsock|iphlpapi|advapi32|shell32|shlwapi|ole32|oleaut32|comctl32|comdlg32|uxtheme|dwmapi|imm32|version|winmm|bcrypt|crypt32|secur32|ntdll|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$]])
set(imports)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*DLL Name: (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" dll)
    list(APPEND imports ${dll})
    string(TOLOWER "${dll}" lower)
    if(NOT lower MATCHES "${system_dll}")
      list(APPEND problems "imports ${dll}, which is not a system DLL")
    endif()
  endif()
endforeach()
if(NOT imports)
  list(APPEND problems "imports no DLL at all: not the objdump output expected")
endif()

if(DEFINED EXPORTS)
  # Export Address Table -- Ordinal Base 1
  #     [   0] +base[   1] 14b0 Export RVA
  # [Ordinal/Name Pointer] Table
  #     [   0] ProbeAdd
  set(section "")
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Export Address Table --")
      set(section addresses)
    elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(section names)
    elseif(line STREQUAL "")
      set(section "")
    elseif(section STREQUAL "addresses" AND line MATCHES "^[ \t]*\\[ *([0-9]+)\\] \\+base\\[ *[0-9]+\\] +([0-9a-fA-F]+) Export RVA")
      set(rva_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    elseif(section STREQUAL "names" AND line MATCHES "^[ \t]*\\[ *([0-9]+)\\] (.+)$")
      string(STRIP "${CMAKE_MATCH_2}" name)
      list(APPEND names ${name})
      set(index_${name} ${CMAKE_MATCH_1})
    endif()
  endforeach()

  set(expected)
  foreach(export IN LISTS EXPORTS)
    string(REGEX REPLACE "@[0-9]+$" "" name "${export}")
    list(APPEND expected ${name})
  endforeach()
  list(SORT names)
  list(SORT expected)
  if(NOT "${names}" STREQUAL "${expected}")
    list(APPEND problems "exports differ: has [${names}], wanted [${expected}]")
  endif()

  string(REGEX MATCH "Magic[ \t]+010b" pe32 "${headers}")
  if(pe32 AND EXPORTS)
    string(REGEX MATCH "ImageBase[ \t]+([0-9a-fA-F]+)" found "${headers}")
    set(base ${CMAKE_MATCH_1})
    execute_process(COMMAND ${NM} ${FILE} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
    if(failed OR symbols STREQUAL "")
      message(FATAL_ERROR "${NM} ${FILE} gave no symbols: the check needs an unstripped binary")
    endif()
    foreach(export IN LISTS EXPORTS)
      if(NOT export MATCHES "^(.+)@([0-9]+)$")
        list(APPEND problems "${export}: give 32-bit exports as Name@N, N the bytes of the arguments")
        continue()
      endif()
      set(name ${CMAKE_MATCH_1})
      set(bytes ${CMAKE_MATCH_2})
      set(decorated _${name}@${bytes})
      if(NOT DEFINED index_${name} OR NOT DEFINED rva_${index_${name}})
        continue() # reported above
      endif()
      math(EXPR address "0x${base} + 0x${rva_${index_${name}}}" OUTPUT_FORMAT HEXADECIMAL)
      string(REGEX MATCHALL "[0-9a-fA-F]+ [A-Za-z] ${decorated}\n" carriers "${symbols}")
      set(stdcall FALSE)
      foreach(carrier IN LISTS carriers)
        string(REGEX MATCH "^[0-9a-fA-F]+" at "${carrier}")
        math(EXPR at "0x${at}" OUTPUT_FORMAT HEXADECIMAL)
        if(at STREQUAL address)
          set(stdcall TRUE)
        endif()
      endforeach()
      if(NOT stdcall)
        list(APPEND problems "${name} at ${address} is not a __stdcall function with ${bytes} bytes of arguments (no ${decorated} there)")
      endif()
    endforeach()
  endif()
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${FILE}:\n  ${text}")
endif()
list(JOIN imports " " imported)
message(STATUS "${FILE}: imports ${imported}; exports as expected")
