# Runs the include check over a small tree of its own: a file of the batch
# mode (runs/) that includes a screen, one of the game core that includes the
# toolkit's screen model, and a file in no layer's folder. The check must
# fail and name each file and line; a tree without them must pass.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/src/runs" "${WORK}/src/screens" "${WORK}/src/game" "${WORK}/src/toolkit"
     "${WORK}/src/toolkit/core" "${WORK}/src/stray")
file(WRITE "${WORK}/src/screens/main_screen.h" "#pragma once\n")
file(WRITE "${WORK}/src/toolkit/screen.h" "#pragma once\n")
file(WRITE "${WORK}/src/toolkit/core/text.h" "#pragma once\n")
file(WRITE "${WORK}/src/game/game_state.h" "#pragma once\n#include \"toolkit/core/text.h\"\n")
file(WRITE "${WORK}/src/runs/report.cpp"
     "#include \"game/game_state.h\"\n\n#include \"screens/main_screen.h\"\n")
file(WRITE "${WORK}/src/game/odds.cpp" "#include \"toolkit/screen.h\"\n")
file(WRITE "${WORK}/src/stray/x.cpp" "\n")

function(check files expect_ok)
  string(REPLACE ";" "\n" list "${files}")
  file(WRITE "${WORK}/list.txt" "${list}\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DKELBO_CHECK_SOURCE_DIR=${WORK}/src -DKELBO_CHECK_LIST=${WORK}/list.txt
            -DKELBO_CHECK_STAMP=${WORK}/stamp -P ${KELBO_LAYERS}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(out "${out}${err}" PARENT_SCOPE)
  set(code "${code}" PARENT_SCOPE)
  if(expect_ok AND NOT code EQUAL 0)
    message(FATAL_ERROR "a tree without upward includes was refused:\n${out}${err}")
  endif()
  if(NOT expect_ok AND code EQUAL 0)
    message(FATAL_ERROR "the upward includes went through")
  endif()
endfunction()

check("${WORK}/src/game/game_state.h;${WORK}/src/screens/main_screen.h" TRUE)

check("${WORK}/src/runs/report.cpp;${WORK}/src/game/odds.cpp;${WORK}/src/stray/x.cpp" FALSE)
foreach(want
    "runs/report.cpp:3: error: includes \"screens/main_screen.h\" from layer screens, but runs may include only runs, gamefile, game, toolkit_core"
    "game/odds.cpp:1: error: includes \"toolkit/screen.h\" from layer toolkit, but game may include only game, toolkit_core"
    "stray/x.cpp:1: error: belongs to no layer")
  string(FIND "${out}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not say\n  ${want}\nIt said:\n${out}")
  endif()
endforeach()
# The allowed include of the same file is not named.
string(FIND "${out}" "report.cpp:1:" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "an allowed include was refused:\n${out}")
endif()
