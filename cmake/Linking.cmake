# Most of a build whose objects come from the compiler cache is linking, and most of linking is
# copying debug information into each of the many test programs. Split DWARF leaves the debug
# information in a .dwo file beside each object, where debuggers find it, and lld links several
# times faster than the default linker.
add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>)

find_program(CORVANE_LLD ld.lld)
if(CORVANE_LLD)
  add_link_options(-fuse-ld=lld)
  # The public names GCC adds for split DWARF would be more than half of each test program; lld
  # turns them into the far smaller index debuggers read.
  add_link_options($<$<CONFIG:Debug,RelWithDebInfo>:-Wl,--gdb-index>)
endif()
