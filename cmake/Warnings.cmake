# Warnings are errors where the code is checked (scripts/test and CI turn SKY_WERROR on), not in a
# player's own build, where a newer compiler's new warning must not stop the game from building.
function(sky_warnings target)
  # Aggregate initialisers that give only the leading members and leave the rest at their defaults are
  # used on purpose ({"idle", {idle, 2.9f, true}}), so the warning about the missing ones is off.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wno-missing-field-initializers)
  if(SKY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
