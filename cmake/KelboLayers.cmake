# The layers and what each may include. The build globs the folders and runs
# this file as a script (cmake -P) over every file in them before anything
# compiles; an include that reaches a layer it may not, or a file that belongs
# to no layer, fails the build with the file and line.
cmake_minimum_required(VERSION 3.20)

# The folder of each layer; the first match wins, so the narrower folders
# come first. Folders only: a layer is a folder, with no file exceptions.
set(KELBO_LAYER_PATHS
  "toolkit/core/=toolkit_core"
  "toolkit/backend/=backend"
  "toolkit/=toolkit"
  "game/=game"
  "gamefile/=gamefile"
  "screenlib/=screenlib"
  "screens/=screens"
  "sim/=sim"
  "runs/=runs"
  "main/=main"
  "tests/support/=test_support"
  "tests/toolkit/=test_toolkit"
  "tests/game/=test_game"
  "tests/gamefile/=test_gamefile"
  "tests/screenlib/=test_screenlib"
  "tests/screens/=test_screens"
  "tests/sim/=test_sim"
  "tests/runs/=test_runs"
  "tests/layers/=test_layers"
  "tests/e2e/tools/=test_tool"
  "tests/e2e/=test_e2e"
  "fuzz/=fuzz"
  "bench/=bench")

# The code folders the build checks: every file in them (new ones too).
set(KELBO_CODE_FOLDERS toolkit game gamefile screenlib screens sim runs main tests fuzz bench)

# What each layer may include, itself first. The entry point (main/) picks
# the platform and the program; the library layers only see the platform
# through toolkit/platform.h. toolkit_core is the toolkit's pure part (texts,
# the generator, number texts), which the game core and the batch mode
# include without the screen model.
set(KELBO_MAY_toolkit_core toolkit_core)
set(KELBO_MAY_toolkit toolkit toolkit_core)
set(KELBO_MAY_backend backend toolkit toolkit_core)
# The game core needs no platform and writes nothing: the toolkit's pure part alone.
set(KELBO_MAY_game game toolkit_core)
# A game of one's own, read from a TOML file: the game core and the file.
set(KELBO_MAY_gamefile gamefile game toolkit_core)
set(KELBO_MAY_screenlib screenlib toolkit toolkit_core)
set(KELBO_MAY_screens screens screenlib game toolkit toolkit_core)
set(KELBO_MAY_sim sim screens screenlib game toolkit toolkit_core)
# The batch mode stands on the game core and its files: no screen, no terminal.
set(KELBO_MAY_runs runs gamefile game toolkit_core)
set(KELBO_MAY_main main sim runs gamefile screens screenlib game toolkit toolkit_core backend)
# The tests' fakes stand on the toolkit; their scripted source makes a week's
# word by the game's radices (game/week_cut.h, a header alone: the toolkit's
# tests link no game).
set(KELBO_MAY_test_support test_support toolkit toolkit_core backend game)
set(KELBO_MAY_test_toolkit test_toolkit test_support toolkit toolkit_core backend)
set(KELBO_MAY_test_game test_game test_support game toolkit_core)
set(KELBO_MAY_test_gamefile test_gamefile gamefile game toolkit_core)
set(KELBO_MAY_test_screenlib test_screenlib test_support screenlib toolkit toolkit_core)
set(KELBO_MAY_test_screens test_screens test_support screens screenlib game toolkit toolkit_core)
set(KELBO_MAY_test_sim
    test_sim test_screens test_support sim screens screenlib game toolkit toolkit_core backend)
set(KELBO_MAY_test_runs test_runs runs gamefile game toolkit_core)
set(KELBO_MAY_test_layers test_layers)
set(KELBO_MAY_test_tool test_tool test_support toolkit toolkit_core backend)
set(KELBO_MAY_test_e2e test_e2e test_support toolkit toolkit_core)
set(KELBO_MAY_fuzz fuzz test_support toolkit toolkit_core)
set(KELBO_MAY_bench bench sim runs gamefile screens screenlib game toolkit toolkit_core backend)

# System headers of the machine itself: only these layers may include them.
set(KELBO_PLATFORM_HEADERS "^(n?curses(w)?/|n?curses\\.h|term\\.h|termcap\\.h|alsa/)")
# The toolkit's tests cover its backend too (terminfo key strings, say).
set(KELBO_PLATFORM_LAYERS backend test_toolkit test_e2e bench)

# The layer of a path relative to the source folder, or "" for none.
function(kelbo_layer_of rel out)
  foreach(entry IN LISTS KELBO_LAYER_PATHS)
    string(FIND "${entry}" "=" eq REVERSE)
    string(SUBSTRING "${entry}" 0 ${eq} prefix)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${entry}" ${from} -1 layer)
    string(LENGTH "${prefix}" n)
    string(SUBSTRING "${rel}" 0 ${n} head)
    if(head STREQUAL prefix)
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Appends to `errors` one line per include in `file` that its layer may not make.
function(kelbo_check_file src file)
  file(RELATIVE_PATH rel "${src}" "${file}")
  kelbo_layer_of("${rel}" layer)
  if(layer STREQUAL "")
    set(errors ${errors} "${rel}:1: error: belongs to no layer (add its folder to KELBO_LAYER_PATHS)"
        PARENT_SCOPE)
    return()
  endif()
  get_filename_component(dir "${file}" DIRECTORY)
  set(found "")
  file(STRINGS "${file}" lines ENCODING UTF-8)
  set(line_no 0)
  foreach(line IN LISTS lines)
    math(EXPR line_no "${line_no} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(quote STREQUAL "<" AND name MATCHES "${KELBO_PLATFORM_HEADERS}")
      if(NOT layer IN_LIST KELBO_PLATFORM_LAYERS)
        list(APPEND found
             "${rel}:${line_no}: error: includes <${name}>: only toolkit/backend talks to the machine")
      endif()
      continue()
    endif()
    # A quoted name is looked for beside the file first, then from the top.
    set(target "")
    if(quote STREQUAL "\"" AND EXISTS "${dir}/${name}")
      set(target "${dir}/${name}")
    elseif(EXISTS "${src}/${name}")
      set(target "${src}/${name}")
    endif()
    if(target STREQUAL "")
      continue()
    endif()
    get_filename_component(target "${target}" ABSOLUTE)
    file(RELATIVE_PATH target_rel "${src}" "${target}")
    if(target_rel MATCHES "^\\.\\./")
      continue()
    endif()
    kelbo_layer_of("${target_rel}" target_layer)
    if(target_layer STREQUAL "")
      list(APPEND found "${rel}:${line_no}: error: includes \"${name}\", which belongs to no layer")
    elseif(NOT target_layer IN_LIST KELBO_MAY_${layer})
      string(REPLACE ";" ", " may "${KELBO_MAY_${layer}}")
      list(APPEND found "${rel}:${line_no}: error: includes \"${name}\" from layer ${target_layer}, but ${layer} may include only ${may}")
    endif()
  endforeach()
  set(errors ${errors} ${found} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND KELBO_CHECK_SOURCE_DIR)
  # The file list comes through a file: there are too many for a command line.
  file(STRINGS "${KELBO_CHECK_LIST}" files)
  set(errors "")
  foreach(f IN LISTS files)
    kelbo_check_file("${KELBO_CHECK_SOURCE_DIR}" "${f}")
  endforeach()
  if(errors)
    list(LENGTH errors count)
    string(REPLACE ";" "\n" text "${errors}")
    # Plain lines, so that editors can jump to them.
    message(NOTICE "${text}")
    message(FATAL_ERROR "${count} include(s) across the layers; "
            "cmake/KelboLayers.cmake lists what each layer may include")
  endif()
  file(TOUCH "${KELBO_CHECK_STAMP}")
endif()
