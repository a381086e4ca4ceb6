# The recognition model tests need small encoder and decoder models. The real models are not
# shipped, so the tests make their own with the onnx Python package (Debian's python3-onnx).
# The interpreter that has it is not always the first python3 on the path (a user's pyenv
# shadows the system one), so each candidate is asked in turn.

set (QP_ONNX_PYTHON "" CACHE FILEPATH "A Python interpreter that can import onnx (found when empty)")
if (NOT QP_ONNX_PYTHON)
    find_package (Python3 COMPONENTS Interpreter QUIET)
    find_program (QP_PATH_PYTHON3 python3)
    foreach (candidate IN ITEMS /usr/bin/python3 ${QP_PATH_PYTHON3} ${Python3_EXECUTABLE})
        if (EXISTS ${candidate})
            execute_process (COMMAND ${candidate} -c "import onnx" RESULT_VARIABLE result
                             OUTPUT_QUIET ERROR_QUIET)
            if (result EQUAL 0)
                set (QP_ONNX_PYTHON ${candidate} CACHE FILEPATH
                     "A Python interpreter that can import onnx (found when empty)" FORCE)
                break ()
            endif ()
        endif ()
    endforeach ()
endif ()
if (NOT QP_ONNX_PYTHON)
    message (WARNING "No Python interpreter imports onnx (install python3-onnx): the recognition "
                     "model tests will be skipped.")
endif ()

# A stand-in runtime library that exports OrtGetApiBase but refuses every table version.
add_library (qp_old_onnxruntime SHARED ${CMAKE_SOURCE_DIR}/tests/recognition/model/fixtures/OldOnnxRuntime.c)
set_target_properties (qp_old_onnxruntime PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/old-runtime)

function (qp_add_omr_fixtures target)
    set (folder ${CMAKE_CURRENT_BINARY_DIR}/omr-fixtures)
    set (script ${CMAKE_SOURCE_DIR}/tests/recognition/model/fixtures/make_omr_models.py)
    if (QP_ONNX_PYTHON)
        add_custom_command (
            OUTPUT ${folder}/made.stamp
            COMMAND ${QP_ONNX_PYTHON} ${script} ${folder}
            COMMAND ${CMAKE_COMMAND} -E touch ${folder}/made.stamp
            DEPENDS ${script}
            COMMENT "Making the recognition test models"
            VERBATIM)
        add_custom_target (qp_omr_fixtures DEPENDS ${folder}/made.stamp)
        add_dependencies (${target} qp_omr_fixtures)
        target_compile_definitions (${target} PRIVATE QP_OMR_FIXTURES="${folder}")
    else ()
        target_compile_definitions (${target} PRIVATE QP_OMR_FIXTURES="")
    endif ()
    add_dependencies (${target} qp_old_onnxruntime)
    target_compile_definitions (${target} PRIVATE QP_OLD_ONNXRUNTIME="$<TARGET_FILE:qp_old_onnxruntime>")
endfunction ()
