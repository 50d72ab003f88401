# Run by cmake --install: writes the manual page for the prefix that
# this install goes to and installs it, so that its example names the
# example images where this very install puts them, whatever prefix the
# build was configured with. The caller sets:
#   QUARZEL_MANUAL_TEMPLATE  doc/quarzel.1.in
#   QUARZEL_MANUAL_WORK      a folder of the build tree to write it in
#   QUARZEL_MANDIR           where manual pages go, below the prefix or absolute
#   QUARZEL_DOCDIR           where the documents go, likewise
#   QUARZEL_PACKAGE_EXAMPLES_DIR  the examples' folder as the page should name
#                                 it, or empty for DOCDIR/examples below the prefix
#   QUARZEL_MANUAL_FOR_WINDOWS    true for the Windows program: its examples
#                                 are typed at Command Prompt
#   PROJECT_VERSION

function(full_path out path)
  if(IS_ABSOLUTE "${path}")
    set(${out} "${path}" PARENT_SCOPE)
  else()
    string(REGEX REPLACE "/+$" "" prefix "${CMAKE_INSTALL_PREFIX}")
    set(${out} "${prefix}/${path}" PARENT_SCOPE)
  endif()
endfunction()

if(QUARZEL_PACKAGE_EXAMPLES_DIR)
  # A package that keeps the examples beside the program, as the Windows
  # ZIP does: the name is typed from the package's own folder.
  set(QUARZEL_EXAMPLES_CD [[.\" the examples are beside the program]])
  set(QUARZEL_EXAMPLE_NAME "${QUARZEL_PACKAGE_EXAMPLES_DIR}/plus.txt")
else()
  # The session starts in the examples' folder, so that the typed name is
  # plus.txt whatever the prefix holds; the folder is quoted for the
  # shell where it needs it, and its backslashes escaped for roff.
  full_path(examples "${QUARZEL_DOCDIR}/examples")
  if(NOT examples MATCHES "^[A-Za-z0-9_./+,:=@%-]+$")
    string(REPLACE "'" "'\\''" examples "${examples}")
    set(examples "'${examples}'")
  endif()
  string(REPLACE "\\" "\\e" examples "${examples}")
  set(QUARZEL_EXAMPLES_CD "$ cd ${examples}")
  set(QUARZEL_EXAMPLE_NAME "plus.txt")
endif()

if(QUARZEL_MANUAL_FOR_WINDOWS)
  # Command Prompt's form: its prompt, backslashes (escaped for roff), and
  # a group of echo commands for a file of answers.
  string(REPLACE "/" "\\e" QUARZEL_EXAMPLE_NAME "${QUARZEL_EXAMPLE_NAME}")
  set(QUARZEL_PROMPT ">")
  set(QUARZEL_ANSWERS_EXAMPLE "> (echo ${QUARZEL_EXAMPLE_NAME}& echo 1,1& echo 5& echo -1,-1) | quarzel")
else()
  set(QUARZEL_PROMPT "$")
  set(QUARZEL_ANSWERS_EXAMPLE "$ printf '%s\\en' ${QUARZEL_EXAMPLE_NAME} 1,1 5 -1,-1 | quarzel")
endif()

# A folder of its own for each install, so that two installs of one
# build at once cannot write each other's page.
string(RANDOM LENGTH 12 unique)
set(work "${QUARZEL_MANUAL_WORK}/install-${unique}")
configure_file("${QUARZEL_MANUAL_TEMPLATE}" "${work}/quarzel.1" @ONLY)
full_path(mandir "${QUARZEL_MANDIR}/man1")
file(INSTALL DESTINATION "${mandir}" TYPE FILE FILES "${work}/quarzel.1")
file(REMOVE_RECURSE "${work}")
