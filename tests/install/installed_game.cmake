# Installs the build into a fresh prefix and runs the installed game from there, away from the checkout
# and the build folder and with no data root given: it must find its data under the prefix.
#   cmake -DBUILD=<build folder> -DPREFIX=<empty folder> -P installed_game.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE code OUTPUT_QUIET)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${code})")
endif()
unset(ENV{SKYLASH_DATA_ROOT})
set(game ${PREFIX}/bin/skylash)

execute_process(COMMAND ${game} --check-data WORKING_DIRECTORY ${PREFIX} RESULT_VARIABLE code OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT out MATCHES "in ${PREFIX}/share/skylash/data: 0 problem")
  message(FATAL_ERROR "the installed game does not check its own data (${code}):\n${out}${err}")
endif()

execute_process(COMMAND ${game} --headless --scene GamePlay --mode 2 --level 1 --seconds 1 --data-dir ${PREFIX}/home
                        --dump ${PREFIX}/end.json
                WORKING_DIRECTORY ${PREFIX} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT EXISTS ${PREFIX}/end.json)
  message(FATAL_ERROR "the installed game did not play level 1 (${code}):\n${out}${err}")
endif()
file(READ ${PREFIX}/end.json dump)
if(NOT dump MATCHES "\"scene\": *\"GamePlay\"")
  message(FATAL_ERROR "the installed game's dump is not of the gameplay scene")
endif()
file(REMOVE_RECURSE ${PREFIX})
