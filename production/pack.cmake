# Packs exactly the listed members: empties STAGE, copies each member named in MEMBERS
# (one package path a line) from FILES into it, then runs gltolv-tool pack.
#   cmake -DFILES=... -DSTAGE=... -DMEMBERS=... -DTOOL=... -DPACKAGE=... -P pack.cmake
file(REMOVE_RECURSE ${STAGE})
file(STRINGS ${MEMBERS} members)
foreach(member ${members})
  if(NOT EXISTS ${FILES}/${member})
    message(FATAL_ERROR "pack: ${FILES}/${member} was not built")
  endif()
  get_filename_component(dir ${STAGE}/${member} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${FILES}/${member} ${STAGE}/${member})
endforeach()
execute_process(COMMAND ${TOOL} pack ${PACKAGE} ${STAGE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${PACKAGE})
  message(FATAL_ERROR "pack: gltolv-tool pack failed (${status})")
endif()
