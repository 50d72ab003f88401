# Run by cmake --install: writes the manual page for the prefix that
# this install goes to and installs it, so that its example names the
# example images where this very install puts them, whatever prefix the
# build was configured with. The caller sets:
#   QUARZEL_MANUAL_TEMPLATE  doc/quarzel.1.in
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
    # A relative prefix is taken from the current folder, as CMake's own
    # install takes it, and not glued to DESTDIR.
    if(NOT IS_ABSOLUTE "${prefix}")
      get_filename_component(prefix "${prefix}" ABSOLUTE)
    endif()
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

# The page is written straight to its place, as file(INSTALL) would copy
# it there: an install writes nothing into the build tree, which may be
# another user's than the one installing. It is written in place rather
# than through configure_file, whose temporary file beside the page
# another install into the same place at the same time would remove; two
# such installs write the same bytes.
# CMake's own install takes a backslash in DESTDIR or the prefix for a
# slash, and so does the page's path, so that it lies beside the rest.
full_path(mandir "${QUARZEL_MANDIR}/man1")
string(REPLACE "\\" "/" mandir "$ENV{DESTDIR}${mandir}")
set(page "${mandir}/quarzel.1")
message(STATUS "Installing: ${page}")
file(READ "${QUARZEL_MANUAL_TEMPLATE}" template)
string(CONFIGURE "${template}" text @ONLY)
file(MAKE_DIRECTORY "${mandir}")
file(WRITE "${page}" "${text}")
file(CHMOD "${page}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${page}")
