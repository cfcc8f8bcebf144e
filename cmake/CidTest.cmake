# cid_add_test(name SOURCES ... LIBS ... [LABELS ...] [ENVIRONMENT ...] [SLOW pattern...]
#              [OWN_MAIN])
# One GoogleTest executable per area; every test case becomes one CTest test. OWN_MAIN: the
# sources bring their own main() (e.g. to create a QApplication first). SLOW: GoogleTest
# filter patterns ("Suite.Name", "Suite.*") of the cases that take seconds of wall clock; they
# get the label "slow" besides the others, so that `ctest -LE slow` runs the quick ones alone.
function(cid_add_test name)
    cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS;LABELS;ENVIRONMENT;SLOW" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} cid_test_support GTest::gtest cid_warnings)
    if(NOT ARG_OWN_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    # The programs speak the locale's language or the one saved in their settings: the tests
    # see the source texts, whatever the machine's locale and settings are.
    # The same for the journal cidctl keeps: the build's own, not the user's.
    set(environment "LC_ALL=C.UTF-8" "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config"
                    "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data" ${ARG_ENVIRONMENT})
    # The discovered cases get their environment and labels from a script of our own, read by
    # CTest after the discovered lists: a list-valued property (several variables, several
    # labels) does not survive the trip through the discovery script, which splits it into
    # separate words and so shifts every property after it.
    # The cases are only known once the executable is built, so the slow ones are told apart by
    # a second discovery that lists only them.
    if(ARG_SLOW)
        list(JOIN ARG_SLOW ":" slow)
        set(fast "-${slow}")
    else()
        set(fast "*")
    endif()
    set(fast_list ${name}_FAST_TESTS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${fast}"
                         TEST_LIST ${fast_list} PROPERTIES TIMEOUT 300)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
    set(text "")
    string(APPEND text
           "if(${fast_list})\n"
           "  set_tests_properties(\${${fast_list}} PROPERTIES\n"
           "                       ENVIRONMENT \"${environment}\" LABELS \"${ARG_LABELS}\")\n"
           "endif()\n")
    if(ARG_SLOW)
        set(slow_list ${name}_SLOW_TESTS)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${slow}"
                             TEST_LIST ${slow_list} PROPERTIES TIMEOUT 300)
        set(slow_labels ${ARG_LABELS} slow)
        string(APPEND text
               "if(${slow_list})\n"
               "  set_tests_properties(\${${slow_list}} PROPERTIES\n"
               "                       ENVIRONMENT \"${environment}\" LABELS \"${slow_labels}\")\n"
               "endif()\n")
    endif()
    file(WRITE "${script}" "${text}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
