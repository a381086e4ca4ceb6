# The shipped song library is data beside the program, not inside it: the program reads
# "Bibliotheque/library.json" next to its executable, and the learner's browser lists what the
# index names. The folder is copied whole after every change to any of its files, and the old
# copy is removed first so that a piece deleted from the sources does not linger.

set (QP_LIBRARY_SOURCE ${CMAKE_SOURCE_DIR}/Resources/Bibliotheque)
file (GLOB_RECURSE QP_LIBRARY_FILES CONFIGURE_DEPENDS ${QP_LIBRARY_SOURCE}/*)

function (qp_ship_library program)
    # The program's output folder from its property, not from the target file: a copy step that
    # names the target's file would depend on the target it must come before.
    get_target_property (program_folder ${program} RUNTIME_OUTPUT_DIRECTORY)
    set (target_folder ${program_folder}/Bibliotheque)
    # The list of files is written where the copy step can depend on it; the file changes only
    # when the list does, so adding or removing a file copies again.
    set (file_list ${CMAKE_CURRENT_BINARY_DIR}/qp_library_files.txt)
    string (REPLACE ";" "\n" file_list_text "${QP_LIBRARY_FILES}")
    file (CONFIGURE OUTPUT ${file_list} CONTENT "${file_list_text}\n" @ONLY)
    set (stamp ${CMAKE_CURRENT_BINARY_DIR}/qp_library_copied.stamp)
    add_custom_command (
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${target_folder}
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${QP_LIBRARY_SOURCE} ${target_folder}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${QP_LIBRARY_FILES} ${file_list}
        COMMENT "Copying the song library beside ${program}"
        VERBATIM)
    add_custom_target (qp_library_data ALL DEPENDS ${stamp})
    add_dependencies (${program} qp_library_data)
endfunction ()
