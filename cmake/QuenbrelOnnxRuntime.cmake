# Score reading runs its model through the CPU build of ONNX Runtime that ships inside npm's
# onnxruntime-node package (scripts/setup.sh installs it into .cache/onnxruntime, out of git).
# The program loads it by absolute path from its own folder, so the build copies it beside the
# program and beside the test executables. Without it everything still builds; the program then
# reports score reading as unavailable.

set (QP_ONNXRUNTIME_LIBRARY
     "${CMAKE_SOURCE_DIR}/.cache/onnxruntime/node_modules/onnxruntime-node/bin/napi-v6/linux/x64/libonnxruntime.so.1"
     CACHE FILEPATH "The ONNX Runtime CPU library copied beside the program and the tests")

if (EXISTS "${QP_ONNXRUNTIME_LIBRARY}")
    set (QP_HAVE_ONNXRUNTIME ON)
else ()
    set (QP_HAVE_ONNXRUNTIME OFF)
    message (WARNING "ONNX Runtime not found at ${QP_ONNXRUNTIME_LIBRARY}: score reading will be "
                     "unavailable and its model tests skipped (run scripts/setup.sh).")
endif ()

# Copies the library into `folder` once per build tree, through a target named `name` that
# the executables living there depend on.
function (qp_copy_onnxruntime name folder)
    if (NOT QP_HAVE_ONNXRUNTIME)
        add_custom_target (${name})
        return ()
    endif ()
    set (copy ${folder}/libonnxruntime.so.1)
    add_custom_command (
        OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QP_ONNXRUNTIME_LIBRARY} ${copy}
        DEPENDS ${QP_ONNXRUNTIME_LIBRARY}
        COMMENT "Copying ONNX Runtime into ${folder}"
        VERBATIM)
    add_custom_target (${name} ALL DEPENDS ${copy})
endfunction ()
