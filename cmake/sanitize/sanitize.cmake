# The sanitizer build (scripts/sanitize.sh, its own build folder): every finding of
# AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer ends the program with an error.
option(DEMO_SANITIZE "Build everything with -fsanitize=address,undefined" OFF)
if(DEMO_SANITIZE)
  set(DEMO_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${DEMO_SANITIZE_FLAGS})
  add_link_options(${DEMO_SANITIZE_FLAGS})
  # Keeps the libraries that others load and unload (libdbus, Mesa's driver) named in reports.
  find_file(DEMO_MESA_DRIVER swrast_dri.so PATHS /usr/lib/x86_64-linux-gnu/dri /usr/lib/dri)
  add_library(keep_libraries_loaded OBJECT ${CMAKE_CURRENT_LIST_DIR}/keep_libraries_loaded.cpp)
  if(DEMO_MESA_DRIVER)
    target_compile_definitions(keep_libraries_loaded PRIVATE DEMO_MESA_DRIVER="${DEMO_MESA_DRIVER}")
  endif()
  link_libraries(keep_libraries_loaded ${CMAKE_DL_LIBS})
endif()

