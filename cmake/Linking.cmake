# Most of a build whose objects come from the compiler cache is linking, and most of linking is
# copying debug information into each of the many test programs. Split DWARF leaves the debug
# information in a .dwo file beside each object, where debuggers find it, and gold links faster
# than the default linker. Not lld: Debian's lld 14 mislinks GCC's exception tables in some
# arrangements of the unity batches, so that a thrown exception aborts the program.
add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>)

find_program(CORVANE_GOLD ld.gold)
if(CORVANE_GOLD)
  add_link_options(-fuse-ld=gold)
  # The public names GCC adds for split DWARF would be more than half of each test program; gold
  # turns them into the far smaller index debuggers read.
  add_link_options($<$<CONFIG:Debug,RelWithDebInfo>:-Wl,--gdb-index>)
endif()
