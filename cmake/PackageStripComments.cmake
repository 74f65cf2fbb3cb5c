# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack after it installed and stripped the files: removes the compilers'
# .comment sections from the packaged programs, as Debian's own tools do.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program ${programs})
  execute_process(COMMAND "${CPACK_TRELVANO_OBJCOPY}" --remove-section=.comment "${program}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "objcopy could not clean ${program}")
  endif()
endforeach()
