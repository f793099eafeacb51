# The Windows Installer package of one width, from the staged files
# (cmake/WindowsStage.cmake; the installer test builds an older one too):
#   cmake -DSOURCE= -DSTAGE= -DARCH=win64|win32 -DVERSION=1.02 -DICON=
#         -DOUTFILE= -DWIXL= -DMSIBUILD= -P WindowsMsi.cmake
# wixl (Debian: wixl, from msitools) builds packaging/windows/W_KX4860.wxs;
# msibuild (Debian: msitools) then adds what wixl has no element for: the
# components' conditions, the PATH element (the Environment table and its
# actions) and the public properties an administrator may set.
foreach(variable SOURCE STAGE ARCH VERSION ICON OUTFILE WIXL MSIBUILD)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "WindowsMsi.cmake needs -D${variable}=")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output
    WORKING_DIRECTORY ${work})
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}:\n${output}")
  endif()
endfunction()

# Windows Installer compares versions field by field as numbers: 1.02 is
# 1.2.0. The product code follows from version and width, so that a rebuild
# of one version is the same product, never a second copy of it.
string(REPLACE "." ";" fields "${VERSION}")
set(numbers)
foreach(field ${fields})
  math(EXPR number "${field}")
  list(APPEND numbers ${number})
endforeach()
list(LENGTH numbers count)
while(count LESS 3)
  list(APPEND numbers 0)
  math(EXPR count "${count} + 1")
endwhile()
list(SUBLIST numbers 0 3 numbers)
list(JOIN numbers "." msi_version)
string(UUID product_code NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME "W_KX4860 ${ARCH} ${msi_version}"
  TYPE SHA1 UPPER)
if(ARCH STREQUAL "win64")
  set(arch x64)
else()
  set(arch x86)
endif()

# wixl takes its files by relative paths.
get_filename_component(work ${OUTFILE} DIRECTORY)
file(MAKE_DIRECTORY ${work})
file(RELATIVE_PATH stage ${work} ${STAGE})
file(RELATIVE_PATH icon ${work} ${ICON})
file(REMOVE ${OUTFILE})
run(${WIXL} -a ${arch} -D Arch=${arch} -D Version=${msi_version} -D ProductCode=${product_code} -D Stage=${stage}
    -D Icon=${icon} -o ${OUTFILE} ${SOURCE}/packaging/windows/W_KX4860.wxs)
# A condition holds at the uninstall too ("OR REMOVE"): Windows Installer
# weighs it only when it installs, wine at the removal as well, where a
# false one would leave the component's PATH element behind.
# The system PATH, as the Environment element writes it: '=' sets, '-'
# removes at the uninstall, '*' the machine's; [~]; appends to what is there.
run(${MSIBUILD} ${OUTFILE}
  -q "UPDATE `Component` SET `Condition` = 'ADDTOPATH = \"1\" OR REMOVE' WHERE `Component` = 'PathEntry'"
  -q "UPDATE `Component` SET `Condition` = 'STARTMENU <> \"0\" OR REMOVE' WHERE `Component` = 'StartMenu'"
  -q "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)"
  -q "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PATH', '=-*PATH', '[~]\\;[INSTALLFOLDER]', 'PathEntry')"
  -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
  -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)"
  -q "UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED\\;WIX_UPGRADE_DETECTED\\;INSTALLFOLDER\\;ADDTOPATH\\;STARTMENU' WHERE `Property` = 'SecureCustomProperties'")
