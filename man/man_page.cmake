# One manual page, PAGE, from `SELFSHOW [COMMAND] --help` by help2man: the
# help's first line names the page, and the other pages are its SEE ALSO.
#   cmake -DHELP2MAN=... -DSELFSHOW=... -DCOMMAND=make|"" -DCOMMANDS="run;make;..."
#         -DVERSION=... -DPAGE=... -P man_page.cmake
execute_process(COMMAND ${SELFSHOW} ${COMMAND} --help
                OUTPUT_VARIABLE help COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "^[^\n]*" summary "${help}")
string(REGEX REPLACE "\\.$" "" summary "${summary}")

if(COMMAND)
  set(title selfshow-${COMMAND})
  set(see_also "\\fBselfshow\\fR(1)")
else()
  set(title selfshow)
  set(see_also "")
endif()
foreach(other IN LISTS COMMANDS)
  if(NOT other STREQUAL COMMAND)
    if(see_also)
      string(APPEND see_also ", ")
    endif()
    string(APPEND see_also "\\fBselfshow-${other}\\fR(1)")
  endif()
endforeach()
set(include ${PAGE}.h2m)
file(WRITE ${include} "[NAME]\n${title} \\- ${summary}\n[SEE ALSO]\n${see_also}\n")

# help2man runs the program through the shell: "selfshow make" runs the command.
execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
                        --version-string=${VERSION} --include=${include} --output=${PAGE}
                        "${SELFSHOW} ${COMMAND}"
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${include})

# The page's title is the page's name, selfshow-make rather than "selfshow make".
string(TOUPPER "${title}" upper)
string(TOUPPER "selfshow ${COMMAND}" spaced)
file(READ ${PAGE} text)
string(REPLACE ".TH \"${spaced}\"" ".TH \"${upper}\"" text "${text}")
string(REPLACE "\"selfshow ${COMMAND} ${VERSION}\"" "\"selfshow ${VERSION}\"" text "${text}")
file(WRITE ${PAGE} "${text}")
