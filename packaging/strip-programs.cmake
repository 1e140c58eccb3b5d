# Run by CPack on the staged tree, before it packs it: the programs stripped
# as Debian's own packages are (dh_strip), with no symbols and no compiler
# notes.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
    execute_process(COMMAND strip --remove-section=.comment --remove-section=.note --strip-unneeded ${program}
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "strip ${program}: ${failed}")
    endif()
endforeach()
