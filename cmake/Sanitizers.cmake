# Applies the sanitizers named in COPTER_SANITIZE to everything built after this point.
if(COPTER_SANITIZE)
  add_compile_options(-fsanitize=${COPTER_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${COPTER_SANITIZE})
endif()
