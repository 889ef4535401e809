# Helpers that put programs and generated content into the working folder.

# Places a program in the working folder under the name by which it is started.
function(tessarion_run_program target run_name)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${run_name}"
    RUNTIME_OUTPUT_DIRECTORY "${TESSARION_RUN_DIR}")
  add_dependencies(run_folder ${target})
endfunction()

# Copies a file into the working folder only when it is not there yet, so a
# user's own copy (edited config, attribute files written by a run) survives
# every rebuild.
function(tessarion_run_seed_file source relative_target)
  set(dest "${TESSARION_RUN_DIR}/${relative_target}")
  string(MAKE_C_IDENTIFIER "seed_${relative_target}" tgt)
  add_custom_target(${tgt}
    COMMAND ${CMAKE_COMMAND} -DSRC=${source} -DDEST=${dest}
            -P ${PROJECT_SOURCE_DIR}/cmake/CopyIfAbsent.cmake
    DEPENDS ${source}
    VERBATIM)
  add_dependencies(run_folder ${tgt})
endfunction()
