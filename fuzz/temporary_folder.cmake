# cmake -DFOLDER=DIR -DACTION=make|check -P temporary_folder.cmake
# make: DIR, empty, for the fuzz targets' TMPDIR. check: fails when the
# targets left anything in it.
if(ACTION STREQUAL "make")
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}")
elseif(ACTION STREQUAL "check")
  file(GLOB left LIST_DIRECTORIES true "${FOLDER}/*" "${FOLDER}/.*")
  if(left)
    message(FATAL_ERROR "the fuzz targets left these in their temporary folder: ${left}")
  endif()
  message(STATUS "the fuzz targets left nothing in ${FOLDER}")
else()
  message(FATAL_ERROR "usage: cmake -DFOLDER=DIR -DACTION=make|check -P temporary_folder.cmake")
endif()
