# Run by CTest when it starts (see qp_add_test_groups in tests/CMakeLists.txt): lists the tests of
# one test executable and writes the CTest tests that run them, into QP_LIST_FILE.
#
# Each start of a sanitised test executable costs about half a second of CPU before its first
# test (the sanitiser registers every global of a large program, and checks for leaks at the
# end): run one process per test, that is more than a third of the whole suite's time. So the
# tests of one suite run together in one process, QP_GROUP_SIZE at most, as GoogleTest runs
# them when the executable is started by hand. A test whose name matches QP_WAITING_REGEX (it
# mostly waits, on its private X server) runs alone and takes one slot of CTest's -j; every
# other test takes QP_SLOTS (a core's worth).
#
# Inputs: QP_EXECUTABLE, QP_WORKING_DIR, QP_PREFIX, QP_LIST_FILE, QP_WAITING_REGEX, QP_SLOTS,
# QP_GROUP_SIZE, QP_ENVIRONMENT (a list).

execute_process (COMMAND "${QP_EXECUTABLE}" --gtest_list_tests
                 WORKING_DIRECTORY "${QP_WORKING_DIR}"
                 TIMEOUT 120
                 OUTPUT_VARIABLE listing
                 ERROR_VARIABLE listing_errors
                 RESULT_VARIABLE listed)

set (script "")
set (common_properties "WORKING_DIRECTORY [==[${QP_WORKING_DIR}]==] ENVIRONMENT [==[${QP_ENVIRONMENT}]==]")

if (NOT listed EQUAL 0)
    # As CMake's own discovery does: CTest stops and says why, rather than run fewer tests.
    message (FATAL_ERROR "Listing the tests of ${QP_EXECUTABLE} failed (${listed}):\n${listing}${listing_errors}")
endif ()

# One test of CTest: its name, the tests it runs (GoogleTest's full names) and its slots.
function (qp_write_test name tests slots)
    list (LENGTH tests count)
    list (JOIN tests ":" filter)
    # Each test keeps the limit the test command gives one test.
    math (EXPR timeout "300 * ${count}")
    string (APPEND script "add_test ([==[${QP_PREFIX}${name}]==] [==[${QP_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
    string (APPEND script "set_tests_properties ([==[${QP_PREFIX}${name}]==] PROPERTIES ${common_properties} "
                          "PROCESSORS ${slots} TIMEOUT ${timeout})\n")
    set (script "${script}" PARENT_SCOPE)
endfunction ()

# The suite's tests that run together, written when the suite ends: in one group named after the
# suite, or in groups of QP_GROUP_SIZE numbered from 1.
set (gathered "")
macro (qp_write_suite)
    list (LENGTH gathered gathered_count)
    if (gathered_count GREATER 0 AND gathered_count LESS_EQUAL QP_GROUP_SIZE)
        qp_write_test ("${suite}" "${gathered}" ${QP_SLOTS})
    elseif (gathered_count GREATER 0)
        set (part 0)
        set (group "")
        foreach (full IN LISTS gathered)
            list (APPEND group "${full}")
            list (LENGTH group group_count)
            if (group_count EQUAL QP_GROUP_SIZE)
                math (EXPR part "${part} + 1")
                qp_write_test ("${suite}.${part}" "${group}" ${QP_SLOTS})
                set (group "")
            endif ()
        endforeach ()
        if (group)
            math (EXPR part "${part} + 1")
            qp_write_test ("${suite}.${part}" "${group}" ${QP_SLOTS})
        endif ()
    endif ()
    set (gathered "")
endmacro ()

string (REPLACE "\n" ";" lines "${listing}")
set (suite "")
foreach (line IN LISTS lines)
    if (line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
        qp_write_suite ()
        set (suite "${CMAKE_MATCH_1}")
    elseif (suite AND line MATCHES "^  ([^ ]+)( +#.*)?$")
        set (test "${CMAKE_MATCH_1}")
        set (full "${suite}.${test}")
        if (test MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_")
            continue ()
        endif ()
        if (full MATCHES "${QP_WAITING_REGEX}")
            qp_write_test ("${full}" "${full}" 1)
        else ()
            list (APPEND gathered "${full}")
        endif ()
    endif ()
endforeach ()
qp_write_suite ()

file (WRITE "${QP_LIST_FILE}" "${script}")
