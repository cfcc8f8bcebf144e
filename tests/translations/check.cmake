# Runs lupdate over the translated sources into a scratch copy of each translation file and
# fails when any text lacks a finished translation: a text added to the program without one, a
# translation still marked unfinished, or an empty one.
#   cmake -DLUPDATE=... -DSOURCES_LIST=... -DSCRATCH=... -DTS_FILES="a.ts;b.ts" -P check.cmake
file(MAKE_DIRECTORY "${SCRATCH}")
set(failures "")
foreach(ts IN LISTS TS_FILES)
    get_filename_component(name "${ts}" NAME)
    set(copy "${SCRATCH}/${name}")
    file(COPY_FILE "${ts}" "${copy}")
    execute_process(COMMAND "${LUPDATE}" -silent -no-obsolete -locations none "@${SOURCES_LIST}"
                            -ts "${copy}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "lupdate failed on ${name}: ${out}${err}")
    endif()
    file(READ "${copy}" content)
    # A list of matches below would split at the semicolons of entities such as &apos;.
    string(REPLACE ";" "@SEMICOLON@" content "${content}")
    # One message per match: its source and what follows up to its translation.
    string(REGEX MATCHALL "<source>[^<]*</source>[^<]*(<comment>[^<]*</comment>[^<]*)?<translation[^>]*>[^<]*</translation>"
           messages "${content}")
    list(LENGTH messages count)
    if(count EQUAL 0)
        string(APPEND failures "${name}: no messages found\n")
    endif()
    foreach(m IN LISTS messages)
        if(m MATCHES "type=\"unfinished\"" OR m MATCHES "<translation[^>]*></translation>")
            string(REGEX REPLACE "^<source>([^<]*)</source>.*" "\\1" source "${m}")
            string(REPLACE "@SEMICOLON@" ";" source "${source}")
            string(APPEND failures "${name}: no finished translation for \"${source}\"\n")
        endif()
    endforeach()
    # Plural forms and other shapes the pattern above does not cover are not used here.
    string(REGEX MATCHALL "<message" all "${content}")
    list(LENGTH all total)
    if(NOT total EQUAL count)
        string(APPEND failures "${name}: ${total} messages, of which only ${count} have a plain translation\n")
    endif()
    message(STATUS "${name}: ${count} texts")
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
