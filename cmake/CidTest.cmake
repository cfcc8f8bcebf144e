# cid_add_test(name SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest executable per area; every test case becomes one CTest test.
function(cid_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} cid_test_support GTest::gtest GTest::gtest_main
                                          cid_warnings)
    set(props TIMEOUT 300)
    if(ARG_LABELS)
        list(APPEND props LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
