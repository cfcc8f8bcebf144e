# cid_add_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per source folder. Headers are included as "base/bytes.h",
# "link/tcomm.h", ...
#
# Each library sees the headers of the libraries it links and nothing else: its include root is
# a folder of its own in the build tree that holds one link, named after the source folder, to
# that folder. Linking a library brings its root along, so a file of src/protocol finds
# "link/trecdata.h" (protocol links link) but not "ui/mainwindow.h": a forbidden include fails
# the build instead of waiting for a reviewer.
#
# CIDCONF_LAYER_PROBE, "<library>:<header>" (e.g. "cid_protocol:ui/mainwindow.h"), adds a source
# to that library that includes the header; the layer test builds it to prove the refusal.
function(cid_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    set(sources ${ARG_SOURCES})
    if(CIDCONF_LAYER_PROBE MATCHES "^${name}:(.+)$")
        set(probe ${CMAKE_CURRENT_BINARY_DIR}/layer_probe.cpp)
        file(WRITE ${probe} "#include \"${CMAKE_MATCH_1}\"\n")
        list(APPEND sources ${probe})
    endif()
    add_library(${name} STATIC ${sources})

    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${CMAKE_BINARY_DIR}/include/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE cid_warnings ${ARG_PRIVATE_LIBS})
endfunction()
