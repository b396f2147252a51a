# Warnings are errors in our own code. Third-party targets (GoogleTest) are
# added without these options.
function(zarn_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Werror)
endfunction()
