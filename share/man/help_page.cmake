# SPDX-License-Identifier: MIT
# Makes a program's man page from its own --help with help2man: the
# program's help gives NAME, SYNOPSIS, DESCRIPTION and OPTIONS, each
# subcommand's --help its own section (its usage also in SYNOPSIS), and the
# include file INCLUDE what no help holds. Run with cmake -P and
#   -DHELP2MAN= -DPROGRAM= (the built program) -DNAME= (its installed name)
#   -DVERSION= -DSUMMARY= (the NAME line) -DINCLUDE= -DOUTPUT= -DWORK= (a folder)
#   and, for a CLI11 program, -DCLI11_COLUMN= (see help_stand_in.sh)
cmake_minimum_required(VERSION 3.22)
file(MAKE_DIRECTORY "${WORK}")

# help2man runs the program through help_stand_in.sh, by the installed name.
if(NOT CLI11_COLUMN)
  set(CLI11_COLUMN "-")
endif()
set(stand_in "${WORK}/${NAME}")
file(WRITE "${stand_in}" "#!/bin/sh\nexec \"${CMAKE_CURRENT_LIST_DIR}/help_stand_in.sh\" \"${PROGRAM}\" ${CLI11_COLUMN} \"$@\"\n")
file(CHMOD "${stand_in}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)

function(help2man out help_option)
  execute_process(
    COMMAND "${HELP2MAN}" --no-info "--help-option=${help_option}"
            "--version-string=${VERSION}" "--source=Vexorbia ${VERSION}" ${ARGN}
            --output=${out} "${stand_in}"
    RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed OR NOT errors STREQUAL "")
    message(FATAL_ERROR "help2man ${help_option} for ${NAME}: ${errors}")
  endif()
endfunction()

# The subcommands, as the program's help lists them.
execute_process(COMMAND "${stand_in}" --help OUTPUT_VARIABLE help RESULT_VARIABLE failed)
if(failed OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed")
endif()
set(subcommands "")
if(help MATCHES "\nSubcommands:\n(.*)")
  string(REGEX MATCHALL "\n  [a-z][a-z-]*" lines "\n${CMAKE_MATCH_1}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" sub)
    list(APPEND subcommands "${sub}")
  endforeach()
endif()

# Each subcommand's page becomes a section of this one: its usage goes into
# SYNOPSIS and the rest under the subcommand's name.
set(synopsis "")
set(sections "")
foreach(sub IN LISTS subcommands)
  help2man("${WORK}/${sub}.1" "${sub} --help" "--name=${sub}")
  file(READ "${WORK}/${sub}.1" page)
  if(NOT page MATCHES "\n\\.SH SYNOPSIS\n(.*)\n\\.SH DESCRIPTION\n(.*)$")
    message(FATAL_ERROR "${NAME} ${sub} --help gave no usage and description")
  endif()
  set(usage "${CMAKE_MATCH_1}")
  set(body "${CMAKE_MATCH_2}")
  # help2man takes the subcommand for the first argument: it is a word to type.
  string(REPLACE "\\fI\\,${sub} \\/\\fR" "\\fB${sub}\\fR " usage "${usage}")
  string(REPLACE ".SH OPTIONS" ".SS Options" body "${body}")
  string(REPLACE ".SS \"Positionals:\"" ".SS Arguments" body "${body}")
  string(APPEND synopsis ".br\n${usage}\n")
  string(TOUPPER "${sub}" heading)
  string(APPEND sections "[${heading}]\n${usage}\n.PP\n${body}\n")
endforeach()

set(generated_include "${WORK}/${NAME}.h2m")
file(READ "${INCLUDE}" fixed)
if(subcommands)
  file(WRITE "${generated_include}" "[>SYNOPSIS]\n${synopsis}\n${sections}${fixed}")
else()
  file(WRITE "${generated_include}" "${fixed}")
endif()
help2man("${OUTPUT}" "--help" "--name=${SUMMARY}" "--include=${generated_include}")
# The help's headings without their colons ("Subcommands:", "Arguments:").
file(READ "${OUTPUT}" page)
string(REGEX REPLACE "\n\\.SS \"([^\"\n]*):\"" "\n.SS \"\\1\"" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
