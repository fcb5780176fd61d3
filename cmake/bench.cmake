# The benchmark's programs, run by ./bench and never by ./test: the floor program
# (an empty window, built like orvanecfg: Release, static runtime, stripped), the
# hand-built main window with its rows from memory, the start-up probe, and the registry
# round-trip counter, and the reading and preview of a large backup.
add_executable(bench_floor WIN32 benchmark/floor.cpp)
target_link_options(bench_floor PRIVATE ${static_runtime} -s)

add_executable(bench_reference WIN32 benchmark/reference.cpp ui/look.rc)
target_link_libraries(bench_reference PRIVATE comctl32)
target_link_options(bench_reference PRIVATE ${static_runtime} -municode -s)

add_executable(bench_probe benchmark/probe.cpp)
target_link_libraries(bench_probe PRIVATE psapi)
target_link_options(bench_probe PRIVATE ${static_runtime})

add_executable(bench_roundtrips benchmark/roundtrips.cpp)
target_link_libraries(bench_roundtrips PRIVATE forms)
target_link_options(bench_roundtrips PRIVATE ${static_runtime})

add_executable(bench_large_backup benchmark/large_backup.cpp)
target_link_libraries(bench_large_backup PRIVATE forms)
target_link_options(bench_large_backup PRIVATE ${static_runtime})
